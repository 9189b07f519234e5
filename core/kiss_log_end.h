#pragma once

#include <cstdint>
#include <span>

namespace tarvolin {

// Follows a KISS log, fed in pieces, as the reader splits it into frames, and knows where its
// last whole frame ends. What comes after that is a frame without its closing FEND or bytes
// outside frames: what a write cut short leaves at the end of a recording.
class KissLogEnd {
  public:
    void Feed(std::span<const std::uint8_t> bytes);

    std::uint64_t Size() const { return size_; }
    // The offset just after the FEND that closed the last frame (or the last stretch of bytes
    // outside frames); 0 when there is none.
    std::uint64_t WholeFramesEnd() const { return wholeFramesEnd_; }
    // Whether the bytes after WholeFramesEnd open a frame (they start with its FEND) rather than
    // lie outside frames.
    bool EndsInOpenFrame() const { return mode_ == Mode::InFrame; }
    // The offset just after the last byte that is not 0; a power cut can leave zeros where the
    // last writes should be.
    std::uint64_t DataEnd() const { return dataEnd_; }

  private:
    enum class Mode { BetweenFrames, StrayStretch, InFrame };

    Mode mode_ = Mode::BetweenFrames;
    std::uint64_t size_ = 0;
    std::uint64_t wholeFramesEnd_ = 0;
    std::uint64_t dataEnd_ = 0;
};

} // namespace tarvolin
