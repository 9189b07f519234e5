#pragma once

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
class KissStreamReader {
  public:
    explicit KissStreamReader(FrameSink sink) : sink_(std::move(sink)) {}

    void Feed(std::span<const std::uint8_t> bytes);
    // The end of the input: a frame still open (no closing FEND) is handed on as it stands.
    void Finish();

  private:
    enum class Mode { BetweenFrames, StrayStretch, InFrame };

    FrameSink sink_;
    Mode mode_ = Mode::BetweenFrames;
    std::vector<std::uint8_t> pending_; // content of a frame that spans pieces
};

} // namespace tarvolin
