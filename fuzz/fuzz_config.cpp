// Any text as conf.ini: never a crash, and the screenshot folder is either kept or a piece of the
// text.
#include "ui/settings/config.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tarvolin::Config config{"\x01"
                            "default",
                            true};
    tarvolin::ApplyConfigText(text, config);
    if (config.imagePath != "\x01"
                            "default" &&
        text.find(config.imagePath) == std::string_view::npos) {
        std::abort();
    }
    return 0;
}
