/*
 * Turns arriving KISS bytes into recording pieces, each a stamp frame and then a data frame, each
 * escaped and wrapped in FENDs in pieces_. Feed sets the clock and passes the bytes to reader_,
 * which hands each whole frame to OnFrame. OnFrame holds a peer's stamp, or makes one from the
 * local clock, and adds a piece through AddPiece. RecordAndDecode then gives all gathered pieces
 * to the sink, decodes only those it reports recorded, and clears the buffers for the next Feed.
 */
#include "core/live_decoder.h"

#include "core/kiss_bytes.h"
#include "core/kiss_writer.h"
#include "core/time_text.h"

#include <algorithm>
#include <array>

namespace tarvolin {
namespace {

// content is already escaped; only the bounding FENDs are added.
void AppendFramed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content) {
    out.push_back(kFend);
    out.insert(out.end(), content.begin(), content.end());
    out.push_back(kFend);
}

// Whether a frame's content is its command byte alone (escaped or not): no packet, nothing to
// record or decode.
bool HoldsOnlyACommandByte(std::span<const std::uint8_t> content) {
    // Size 1 is a bare command byte; size 2 is a command byte that was escaped as FESC TFEND or
    // FESC TFESC.
    return content.size() == 1 || (content.size() == 2 && content[0] == kFesc &&
                                   (content[1] == kTfend || content[1] == kTfesc));
}

} // namespace

// merge_ is declared before handler_, so it exists when handler_ takes a pointer into it.
LiveDecoder::LiveDecoder(ProgramState& state, const ReadOptions& options)
    : merge_(options.mergeDuplicates ? std::optional<MergeFilter>(std::in_place, kMergeFrameMemory)
                                     : std::nullopt),
      handler_(ReadingHandler(state, options, merge_ ? &*merge_ : nullptr)),
      reader_([this](std::span<const std::uint8_t> content) { OnFrame(content); },
              kMaxFrameLength) {}

bool LiveDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                       const RecordSink& record) {
    nowMs_ = std::clamp<std::int64_t>(nowMs, 0, kLatestReceptionMs);
    reader_.Feed(bytes);
    return RecordAndDecode(record);
}

void LiveDecoder::ConnectionLost() {
    reader_.Discard();
    peerStampHeld_ = false;
}

void LiveDecoder::OnFrame(std::span<const std::uint8_t> content) {
    // A frame that starts with the stamp command goes on as a stamp, even when nothing follows
    // that byte.
    if (content.empty() || (content[0] != kStampCommand && HoldsOnlyACommandByte(content))) {
        ++emptyFrames_;
        return;
    }
    if (content[0] == kStampCommand) {
        // Two peer stamps in a row: the earlier one becomes a piece of its own, with no frame.
        if (peerStampHeld_) {
            AddPiece(stamp_, {}); // the peer stamped no frame with it
        }
        stamp_.assign(content.begin(), content.end());
        peerStampHeld_ = true;
        return;
    }
    if (!peerStampHeld_) {
        std::array<std::uint8_t, 9> stamp{kStampCommand};
        // Big-endian after the command byte: for nowMs 0x0102, stamp[7] is 0x01 and stamp[8] is
        // 0x02.
        for (std::size_t i = 0; i < 8; ++i) {
            stamp[8 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(nowMs_) >> (8 * i));
        }
        stamp_.clear();
        // Clock bytes may equal FEND or FESC, so the stamp is escaped like any frame content.
        AppendEscapedContent(stamp_, stamp);
    }
    peerStampHeld_ = false;
    AddPiece(stamp_, content);
}

void LiveDecoder::AddPiece(std::span<const std::uint8_t> stamp,
                           std::span<const std::uint8_t> frame) {
    Piece piece;
    // Offsets skip the opening FEND. From an empty pieces_, a 9-byte stamp gets stampAt 1 and ends
    // at 11, so its frame gets frameAt 12.
    piece.stampAt = pieces_.size() + 1;
    piece.stampSize = stamp.size();
    AppendFramed(pieces_, stamp);
    if (!frame.empty()) {
        piece.frameAt = pieces_.size() + 1;
        piece.frameSize = frame.size();
        AppendFramed(pieces_, frame);
    }
    pieceEnds_.push_back(pieces_.size());
    pieceParts_.push_back(piece);
}

bool LiveDecoder::RecordAndDecode(const RecordSink& record) {
    const std::size_t all = pieceParts_.size();
    // With no sink every piece counts as recorded; min keeps a sink's larger count from passing
    // the number of pieces given.
    const std::size_t recorded =
        all == 0 || !record ? all : std::min(record(pieces_, pieceEnds_), all);
    const std::span<const std::uint8_t> bytes(pieces_);
    for (std::size_t i = 0; i < recorded; ++i) {
        const Piece& piece = pieceParts_[i];
        handler_(bytes.subspan(piece.stampAt, piece.stampSize));
        if (piece.frameSize > 0) {
            handler_(bytes.subspan(piece.frameAt, piece.frameSize));
        }
    }
    // Pieces the sink did not take are dropped too, never decoded.
    pieces_.clear();
    pieceEnds_.clear();
    pieceParts_.clear();
    return recorded == all;
}

std::string DefaultRecordingName(std::int64_t nowMs) {
    return "live-" + UtcMinuteText(nowMs) + ".kss";
}

} // namespace tarvolin
