#include "core/kiss_log_end.h"

#include "core/kiss_bytes.h"

#include <cstring>

namespace tarvolin {

void KissLogEnd::Feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + bytes.size();
    // As KissStreamReader: a FEND where a frame may begin opens one, any other byte starts a
    // stretch outside frames; either runs up to and including the next FEND.
    for (const std::uint8_t* p = begin; p < end;) {
        if (mode_ == Mode::BetweenFrames) {
            mode_ = *p == kFend ? Mode::InFrame : Mode::StrayStretch;
            ++p;
            continue;
        }
        const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, end - p));
        if (fend == nullptr) {
            break;
        }
        p = fend + 1;
        mode_ = Mode::BetweenFrames;
        wholeFramesEnd_ = size_ + static_cast<std::uint64_t>(p - begin);
    }
    for (const std::uint8_t* p = end; p > begin; --p) {
        if (p[-1] != 0) {
            dataEnd_ = size_ + static_cast<std::uint64_t>(p - begin);
            break;
        }
    }
    size_ += bytes.size();
}

} // namespace tarvolin
