#pragma once

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/log_stats.h"
#include "core/merge_filter.h"
#include "core/program_state.h"
#include "core/read_options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

// Decodes a KISS byte stream as it arrives from a modem, into the same table and frame list
// that logs fill, and forms the recording of it: every whole frame as its own KISS frame, each
// data frame after a stamp frame (the peer's own when it sent one just before, else one of the
// local clock). The frames are handed to the decoder in exactly the order and form in which
// they are recorded, so reading the recording as a log gives the same records and frame list.
class LiveDecoder {
  public:
    // A modem's frames are a few hundred bytes; a longer one is a broken peer, and a limit keeps
    // it from filling the memory.
    static constexpr std::size_t kMaxFrameLength = std::size_t{64} * 1024;

    LiveDecoder(ProgramState& state, const ReadOptions& options);
    LiveDecoder(const LiveDecoder&) = delete;
    LiveDecoder& operator=(const LiveDecoder&) = delete;

    // Bytes as they arrived at nowMs (milliseconds since 1970 UTC). The recording's bytes for the
    // frames completed by them are appended to recording.
    void Feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
              std::vector<std::uint8_t>& recording);
    // The connection broke off: the frame it was sending is dropped whole, neither decoded nor
    // recorded, and a peer's stamp that no frame followed is not given to the next frame.
    void ConnectionLost();

    const LogStats& Stats() const { return handler_.Stats(); }
    std::uint64_t StrayBytes() const { return reader_.StrayBytes(); }
    std::uint64_t OversizedFrames() const { return reader_.OversizedFrames(); }

  private:
    void OnFrame(std::span<const std::uint8_t> content);
    void Pass(std::span<const std::uint8_t> content);

    std::optional<MergeFilter> merge_;
    FrameHandler handler_;
    KissStreamReader reader_;
    bool peerStampPending_ = false;
    std::int64_t nowMs_ = 0;
    std::vector<std::uint8_t>* recording_ = nullptr;
    std::vector<std::uint8_t> stampContent_;
};

// "live-20261213-0612.kss": the default name of a recording started at nowMs, in UTC.
std::string DefaultRecordingName(std::int64_t nowMs);

} // namespace tarvolin
