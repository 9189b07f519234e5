/*
 * Splits a KISS stream into frame contents one piece at a time, and keeps across pieces the mode,
 * the content of a frame that spans pieces, and the running counts. Feed walks each piece by mode.
 * FindFend finds the next FEND from the piece's scan or with memchr, and FollowScan hands on whole
 * frames straight from a scan's FENDs. While a frame is with the sink, FrameOffset and
 * FrameScanned describe it. Finish, Discard or TakeCutShortFrame then end the input.
 */
#include "core/kiss_reader.h"

#include "core/kiss_bytes.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {
namespace {

// How many noted FENDs past the current one FetchAhead looks; with frames back to back that is six
// frames ahead.
constexpr std::size_t kFendsFetchedAhead = 12;

} // namespace

void KissStreamReader::FetchAhead(std::size_t fend) const {
    // A piece read ahead was read on another core: the heads of the frames a few ahead are
    // fetched now, as looking through the bytes would have done.
    if (fend + kFendsFetchedAhead < scan_->fends.size()) {
        const std::uint8_t* const head = pieceStart_ + scan_->fends[fend + kFendsFetchedAhead];
        __builtin_prefetch(head);
        __builtin_prefetch(head + 64);
    }
}

const std::uint8_t* KissStreamReader::FindFend(const std::uint8_t* from, const std::uint8_t* end) {
    if (scan_ != nullptr) {
        const auto at = static_cast<std::size_t>(from - pieceStart_);
        const std::size_t noted = scan_->fends.size();
        std::size_t next = nextFend_;
        // The noted FENDs rise in order, so nextFend_ only moves forward within a piece, and each
        // FEND before from is passed once.
        while (next < noted && scan_->fends[next] < at) {
            ++next;
        }
        nextFend_ = next;
        if (next < noted) {
            FetchAhead(next);
            return pieceStart_ + scan_->fends[next];
        }
        // No FEND is noted from here on. When the scan covered the piece up to end there is none;
        // otherwise only the bytes past what it covered are searched.
        if (scan_->covered >= static_cast<std::size_t>(end - pieceStart_)) {
            return nullptr;
        }
        from = std::max(from, pieceStart_ + scan_->covered);
    }
    return static_cast<const std::uint8_t*>(std::memchr(from, kFend, end - from));
}

const std::uint8_t* KissStreamReader::FollowScan(const std::uint8_t* p, const std::uint8_t* end) {
    const std::vector<std::uint32_t>& fends = scan_->fends;
    const std::size_t noted = fends.size();
    std::size_t next = nextFend_;
    auto at = static_cast<std::size_t>(p - pieceStart_);
    while (next < noted && fends[next] < at) {
        ++next;
    }
    while (p < end && next < noted) {
        if (fends[next] != at) {
            // A stray stretch, up to and including the next FEND.
            strayBytes_ += fends[next] - at;
            at = fends[next] + std::size_t{1};
            ++next;
        } else {
            // A frame opens; one whose closing FEND was not noted, or that is too long, is left
            // to the byte-wise steps.
            if (next + 1 == noted || fends[next + 1] - at - 1 > maxFrameLength_) {
                break;
            }
            FetchAhead(next);
            // frameStart_ and scanned_ describe the frame only while the sink runs.
            frameStart_ = fedBefore_ + at + 1;
            scanned_ = ScannedFrame{scan_, next};
            sink_({pieceStart_ + at + 1, pieceStart_ + fends[next + 1]});
            scanned_ = {};
            at = fends[next + 1] + std::size_t{1};
            next += 2;
        }
        p = pieceStart_ + at;
    }
    // Kept so that FindFend goes on from here when the byte-wise steps take over.
    nextFend_ = next;
    return p;
}

void KissStreamReader::Feed(std::span<const std::uint8_t> bytes, const PieceScan* scan) {
    scan_ = scan;
    pieceStart_ = bytes.data();
    // A scan's FENDs are offsets in this piece, so the walk through them starts over for each
    // piece.
    nextFend_ = 0;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        switch (mode_) {
        case Mode::BetweenFrames:
            if (scan_ != nullptr) {
                // Frames that lie wholly in the piece go straight from the scan's FENDs.
                const std::uint8_t* const followed = FollowScan(p, end);
                // Nothing was followed when no FEND lies ahead or the next frame lacks a noted
                // closing FEND or is too long; the byte at p is then taken byte-wise.
                if (followed != p) {
                    p = followed;
                    break;
                }
            }
            if (*p == kFend) {
                mode_ = Mode::InFrame;
                // The offset counts from the first byte ever fed, across pieces.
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
            // Without a FEND the stretch runs on into the next piece in the same mode.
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
            // The room left is the limit less what earlier pieces gave. pending_ never grows past
            // the limit, so this cannot wrap.
            if (static_cast<std::size_t>(stop - p) > maxFrameLength_ - pending_.size()) {
                ++oversizedFrames_;
                pending_.clear();
                mode_ = Mode::OversizedFrame;
                // p stops at the closing FEND, which the OversizedFrame step then passes, or at
                // end when the frame runs on into the next piece.
                p = stop;
                break;
            }
            if (fend == nullptr) {
                pending_.insert(pending_.end(), p, end);
                p = end;
                break;
            }
            if (pending_.empty()) {
                // Its opening FEND is the one noted before its closing one, when both were.
                scanned_ = scan_ != nullptr && nextFend_ > 0 && nextFend_ < scan_->fends.size() &&
                                   pieceStart_ + scan_->fends[nextFend_] == fend &&
                                   pieceStart_ + scan_->fends[nextFend_ - 1] + 1 == p
                               ? ScannedFrame{scan_, nextFend_ - 1}
                               : ScannedFrame{};
                // A frame wholly in this piece is handed on in place, not copied.
                sink_({p, fend});
                scanned_ = {};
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
    // The scan belongs to this call; a later piece fed without one must not read it.
    scan_ = nullptr;
}

void KissStreamReader::Finish() {
    // An open frame is handed on even when empty. A frame skipped for its length, or a stray
    // stretch, is just ended.
    if (mode_ == Mode::InFrame) {
        sink_(pending_);
        pending_.clear();
    }
    mode_ = Mode::BetweenFrames;
}

std::vector<std::uint8_t> KissStreamReader::TakeCutShortFrame() {
    std::vector<std::uint8_t> cut;
    // Only content collected from earlier pieces is taken; the swap leaves pending_ empty.
    if (mode_ == Mode::InFrame && !pending_.empty()) {
        cut.swap(pending_);
        mode_ = Mode::BetweenFrames;
    }
    return cut;
}

void KissStreamReader::Discard() {
    // The counts and fedBefore_ stay, so offsets still count from the first byte fed.
    pending_.clear();
    mode_ = Mode::BetweenFrames;
}

} // namespace tarvolin
