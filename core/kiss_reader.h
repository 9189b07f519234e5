#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarvolin {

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

    void Feed(std::span<const std::uint8_t> bytes);
    // The end of the input: a frame still open (no closing FEND) is handed on as it stands.
    void Finish();
    // The input broke off: a frame still open is dropped, and the next byte starts afresh.
    void Discard();

    // Bytes skipped outside frames, and frames skipped for their length, since the start.
    std::uint64_t StrayBytes() const { return strayBytes_; }
    std::uint64_t OversizedFrames() const { return oversizedFrames_; }
    // Where the content of the frame being handed on starts in the stream (the byte after its
    // opening FEND), counted from the first byte fed.
    std::uint64_t FrameOffset() const { return frameStart_; }

  private:
    enum class Mode { BetweenFrames, StrayStretch, InFrame, OversizedFrame };

    FrameSink sink_;
    std::size_t maxFrameLength_;
    Mode mode_ = Mode::BetweenFrames;
    std::vector<std::uint8_t> pending_; // content of a frame that spans pieces
    std::uint64_t strayBytes_ = 0;
    std::uint64_t oversizedFrames_ = 0;
    std::uint64_t fedBefore_ = 0; // bytes of the pieces before the one being fed
    std::uint64_t frameStart_ = 0;
};

} // namespace tarvolin
