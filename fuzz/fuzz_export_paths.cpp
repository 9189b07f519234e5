// Any log path: no export name is ever the log itself, and only the file name changes.
#include "export/export_paths.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void Check(const std::string& log, const std::string& exported) {
    if (exported == log || Folder(exported) != Folder(log)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The text before the first NUL is the screenshot folder, the rest the log.
    const auto nul = input.find('\0');
    const std::string imagePath = nul == std::string::npos ? "/shots/" : input.substr(0, nul);
    const std::string log = nul == std::string::npos ? input : input.substr(nul + 1);
    Check(log, tarvolin::CsvPathFor(log));
    Check(log, tarvolin::TlmPathFor(log));
    Check(log, tarvolin::HexPathFor(log));
    const std::string bitmap = tarvolin::BitmapPathFor(imagePath, log);
    if (bitmap == log || bitmap.rfind(imagePath, 0) != 0) {
        std::abort();
    }
    if (Folder(tarvolin::PngPathFor(bitmap)) != Folder(bitmap)) {
        std::abort();
    }
    return 0;
}
