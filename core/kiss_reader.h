#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;
inline constexpr std::uint8_t kStampCommand = 0x09;
// Longer frames (unescaped) are handed to the whole-orbit-data decoder.
inline constexpr std::size_t kDecodeThreshold = 200;

// Splits a KISS byte stream into frames, fed in pieces of any size. Each frame is opened by its
// own FEND and closed by the next; a byte other than FEND where a frame should begin starts a
// stray stretch that is skipped up to and including the next FEND. So frames that share one
// FEND (C0 A C0 B C0) give only A. Every frame but a stamp frame (command byte 0x09) is listed,
// unescaped into the frame buffer and, when longer than 200 bytes, decoded.
class KissStreamReader {
  public:
    KissStreamReader(ProgramState& state, const CoreCallbacks& callbacks, LogStats& stats)
        : state_(state), callbacks_(callbacks), stats_(stats) {}

    void Feed(std::span<const std::uint8_t> bytes);
    // The end of the input: a frame still open (no closing FEND) is handled as it stands.
    void Finish();

  private:
    enum class Mode { BetweenFrames, StrayStretch, InFrame };

    void HandleFrame(std::span<const std::uint8_t> content);

    ProgramState& state_;
    const CoreCallbacks& callbacks_;
    LogStats& stats_;
    Mode mode_ = Mode::BetweenFrames;
    std::vector<std::uint8_t> pending_; // content of a frame that spans pieces
};

struct LogReadResult {
    bool ok = false;
    std::string error; // why the log could not be read, when !ok
    LogStats stats;
};

// Reads one KISS log into the state and triggers RefreshAfterLoad. Only regular files are read,
// and only as many bytes as the file held when it was opened, so a growing or endless file
// cannot keep the reader busy. When the file cannot be opened nothing changes.
LogReadResult ReadKissLog(const std::string& path, ProgramState& state,
                          const CoreCallbacks& callbacks);

} // namespace tarvolin
