#include "core/kiss_reader.h"

#include "core/kiss_bytes.h"

#include <cstring>

namespace tarvolin {
namespace {

const std::uint8_t* FindFend(const std::uint8_t* begin, const std::uint8_t* end) {
    return static_cast<const std::uint8_t*>(std::memchr(begin, kFend, end - begin));
}

} // namespace

void KissStreamReader::Feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        switch (mode_) {
        case Mode::BetweenFrames:
            if (*p == kFend) {
                mode_ = Mode::InFrame;
                frameStart_ = fedBefore_ + static_cast<std::uint64_t>(p - bytes.data()) + 1;
            } else {
                mode_ = Mode::StrayStretch;
                ++strayBytes_;
            }
            ++p;
            break;
        case Mode::StrayStretch:
        case Mode::OversizedFrame: {
            const std::uint8_t* fend = FindFend(p, end);
            const std::uint8_t* stop = fend == nullptr ? end : fend;
            if (mode_ == Mode::StrayStretch) {
                strayBytes_ += static_cast<std::uint64_t>(stop - p);
            }
            if (fend == nullptr) {
                p = end;
            } else {
                p = fend + 1;
                mode_ = Mode::BetweenFrames;
            }
            break;
        }
        case Mode::InFrame: {
            const std::uint8_t* fend = FindFend(p, end);
            const std::uint8_t* stop = fend == nullptr ? end : fend;
            if (static_cast<std::size_t>(stop - p) > maxFrameLength_ - pending_.size()) {
                ++oversizedFrames_;
                pending_.clear();
                mode_ = Mode::OversizedFrame;
                p = stop;
                break;
            }
            if (fend == nullptr) {
                pending_.insert(pending_.end(), p, end);
                p = end;
                break;
            }
            if (pending_.empty()) {
                sink_({p, fend});
            } else {
                pending_.insert(pending_.end(), p, fend);
                sink_(pending_);
                pending_.clear();
            }
            p = fend + 1;
            mode_ = Mode::BetweenFrames;
            break;
        }
        }
    }
    fedBefore_ += bytes.size();
}

void KissStreamReader::Finish() {
    if (mode_ == Mode::InFrame) {
        sink_(pending_);
        pending_.clear();
    }
    mode_ = Mode::BetweenFrames;
}

void KissStreamReader::Discard() {
    pending_.clear();
    mode_ = Mode::BetweenFrames;
}

} // namespace tarvolin
