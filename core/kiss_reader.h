#pragma once

#include "core/piece_scan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarvolin {

// The longest frame content (still escaped) read from a file or a peer: a modem's frames are a few
// hundred bytes, so a longer one is a broken source, skipped so that it cannot fill the memory.
inline constexpr std::size_t kMaxKissFrameLength = std::size_t{64} * 1024;

// Receives the content of each frame, still escaped, command byte first.
using FrameSink = std::function<void(std::span<const std::uint8_t> content)>;

// Splits a KISS byte stream into frames, fed in pieces of any size. Each frame is opened by its
// own FEND and closed by the next; a byte other than FEND where a frame should begin starts a
// stray stretch that is skipped up to and including the next FEND. So frames that share one
// FEND (C0 A C0 B C0) give only A.
//
// A source that cannot be trusted to end its frames (a network peer) sets a length limit: a frame
// whose content grows beyond it is skipped up to its closing FEND and only counted.
class KissStreamReader {
  public:
    explicit KissStreamReader(FrameSink sink, std::size_t maxFrameLength = SIZE_MAX)
        : sink_(std::move(sink)), maxFrameLength_(maxFrameLength) {}

    // With a scan of the piece, its FENDs are taken from there instead of being looked for.
    void Feed(std::span<const std::uint8_t> bytes, const PieceScan* scan = nullptr);
    // The end of the input: a frame still open (no closing FEND) is handed on as it stands.
    void Finish();
    // The input broke off: a frame still open is dropped, and the next byte starts afresh.
    void Discard();
    // The end of a file: a frame still open that holds content (its closing FEND missing) was
    // cut short. It is not handed on, as Finish would; its content is returned instead (empty
    // when there is none, which leaves a frame opened by a last FEND alone to Finish).
    std::vector<std::uint8_t> TakeCutShortFrame();

    // Bytes skipped outside frames, and frames skipped for their length, since the start.
    std::uint64_t StrayBytes() const { return strayBytes_; }
    std::uint64_t OversizedFrames() const { return oversizedFrames_; }
    // Where the content of the frame being handed on starts in the stream (the byte after its
    // opening FEND), counted from the first byte fed.
    std::uint64_t FrameOffset() const { return frameStart_; }
    // The stretch of the piece's scan that holds the frame being handed on, when it lies wholly
    // in a scanned piece.
    ScannedFrame FrameScanned() const { return scanned_; }

  private:
    enum class Mode { BetweenFrames, StrayStretch, InFrame, OversizedFrame };

    const std::uint8_t* FindFend(const std::uint8_t* from, const std::uint8_t* end);
    void FetchAhead(std::size_t fend) const;
    // Between frames at p in a scanned piece: hands on the frames and skips the stray stretches
    // that the scan's FENDs bound, and returns where that stops.
    const std::uint8_t* FollowScan(const std::uint8_t* p, const std::uint8_t* end);

    FrameSink sink_;
    std::size_t maxFrameLength_;
    Mode mode_ = Mode::BetweenFrames;
    std::vector<std::uint8_t> pending_; // content of a frame that spans pieces
    std::uint64_t strayBytes_ = 0;
    std::uint64_t oversizedFrames_ = 0;
    std::uint64_t fedBefore_ = 0; // bytes of the pieces before the one being fed
    std::uint64_t frameStart_ = 0;
    // The scan of the piece being fed, its first byte, and the first of its FENDs not passed yet.
    const PieceScan* scan_ = nullptr;
    const std::uint8_t* pieceStart_ = nullptr;
    std::size_t nextFend_ = 0;
    ScannedFrame scanned_;
};

} // namespace tarvolin
