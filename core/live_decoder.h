#pragma once

#include "core/frame_handler.h"
#include "core/kiss_reader.h"
#include "core/log_stats.h"
#include "core/merge_filter.h"
#include "core/program_state.h"
#include "core/read_options.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

// Decodes a KISS byte stream as it arrives from a modem, into the same table and frame list
// that logs fill, and forms the recording of it: every data frame as its own KISS frame after a
// stamp frame (the peer's own when it sent one just before, else one of the local clock), the
// two a piece of the recording. The pieces that one arrival of bytes completes are handed on
// together, to be written at once. A frame is decoded only once it has been recorded, in the
// order and form in which it was, so reading the recording as a log gives the same records and
// frame list.
class LiveDecoder {
  public:
    // A modem's frames are a few hundred bytes; a longer one is a broken peer, and a limit keeps
    // it from filling the memory (as it does in files).
    static constexpr std::size_t kMaxFrameLength = kMaxKissFrameLength;
    // The most one piece of the recording holds: a stamp frame and a data frame, with their
    // FENDs. A recording cut short mid-write ends in less than this of an unfinished frame.
    static constexpr std::size_t kMaxRecordingPiece = 2 * (kMaxFrameLength + 2);
    // With merging, the frames a session remembers to leave out their repeats: memory stays flat
    // over days of reception (see MergeFilter).
    static constexpr std::size_t kMergeFrameMemory = 100000;

    // Takes pieces of the recording to be written at once, each whole KISS frames (a data frame
    // after its stamp frame, or a peer's stamp frame that no frame followed), the i-th ending at
    // ends[i]; gives how many of them, from the first, were recorded whole: all of them unless
    // the recording failed.
    using RecordSink = std::function<std::size_t(std::span<const std::uint8_t> pieces,
                                                 std::span<const std::size_t> ends)>;

    LiveDecoder(ProgramState& state, const ReadOptions& options);
    LiveDecoder(const LiveDecoder&) = delete;
    LiveDecoder& operator=(const LiveDecoder&) = delete;

    // Bytes as they arrived at nowMs (milliseconds since 1970 UTC). The frames they complete are
    // handed to record together, and then those recorded are decoded. False when record took
    // fewer than all: the frames of the pieces it did not take are neither decoded nor recorded.
    bool Feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs, const RecordSink& record);
    // The connection broke off: the frame it was sending is dropped whole, neither decoded nor
    // recorded, and so is a peer's stamp that no frame followed.
    void ConnectionLost();

    const LogStats& Stats() const { return handler_.Stats(); }
    std::uint64_t StrayBytes() const { return reader_.StrayBytes(); }
    std::uint64_t OversizedFrames() const { return reader_.OversizedFrames(); }
    // Frames that carry no packet (two FENDs in a row, or a command byte alone between them):
    // counted, neither recorded nor decoded, so that they cost a recording nothing.
    std::uint64_t EmptyFrames() const { return emptyFrames_; }

  private:
    // A piece of the recording in pieces_: the escaped contents of its stamp and data frame.
    struct Piece {
        std::size_t stampAt = 0;
        std::size_t stampSize = 0;
        std::size_t frameAt = 0;
        std::size_t frameSize = 0; // 0: a stamp alone
    };

    void OnFrame(std::span<const std::uint8_t> content);
    void AddPiece(std::span<const std::uint8_t> stamp, std::span<const std::uint8_t> frame);
    // Records the pieces gathered and decodes those recorded; false when not all were.
    bool RecordAndDecode(const RecordSink& record);

    std::optional<MergeFilter> merge_;
    FrameHandler handler_;
    KissStreamReader reader_;
    // The stamp frame (escaped content) that goes before the next data frame: the peer's, held
    // until its frame is whole, or one of the local clock.
    std::vector<std::uint8_t> stamp_;
    bool peerStampHeld_ = false;
    std::int64_t nowMs_ = 0;
    // The pieces of the recording that the bytes in hand completed, one after another.
    std::vector<std::uint8_t> pieces_;
    std::vector<std::size_t> pieceEnds_;
    std::vector<Piece> pieceParts_;
    std::uint64_t emptyFrames_ = 0;
};

// "live-20261213-0612.kss": the default name of a recording started at nowMs, in UTC.
std::string DefaultRecordingName(std::int64_t nowMs);

} // namespace tarvolin
