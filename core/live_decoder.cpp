#include "core/live_decoder.h"

#include "core/kiss_bytes.h"
#include "core/kiss_writer.h"
#include "core/time_text.h"

#include <algorithm>
#include <array>

namespace tarvolin {
namespace {

void AppendFramed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content) {
    out.push_back(kFend);
    out.insert(out.end(), content.begin(), content.end());
    out.push_back(kFend);
}

// Whether a frame's content is its command byte alone (escaped or not): no packet, nothing to
// record or decode.
bool HoldsOnlyACommandByte(std::span<const std::uint8_t> content) {
    return content.size() == 1 || (content.size() == 2 && content[0] == kFesc &&
                                   (content[1] == kTfend || content[1] == kTfesc));
}

} // namespace

LiveDecoder::LiveDecoder(ProgramState& state, const ReadOptions& options)
    : merge_(options.mergeDuplicates ? std::optional<MergeFilter>(std::in_place, kMergeFrameMemory)
                                     : std::nullopt),
      handler_(ReadingHandler(state, options, merge_ ? &*merge_ : nullptr)),
      reader_([this](std::span<const std::uint8_t> content) { OnFrame(content); },
              kMaxFrameLength) {}

bool LiveDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                       const RecordSink& record) {
    nowMs_ = std::clamp<std::int64_t>(nowMs, 0, kLatestReceptionMs);
    record_ = &record;
    refused_ = false;
    reader_.Feed(bytes);
    record_ = nullptr;
    return !refused_;
}

void LiveDecoder::ConnectionLost() {
    reader_.Discard();
    peerStampHeld_ = false;
}

void LiveDecoder::OnFrame(std::span<const std::uint8_t> content) {
    if (refused_) {
        return;
    }
    if (content.empty() || (content[0] != kStampCommand && HoldsOnlyACommandByte(content))) {
        ++emptyFrames_;
        return;
    }
    if (content[0] == kStampCommand) {
        if (peerStampHeld_) {
            RecordAndDecode(stamp_, {}); // the peer stamped no frame with it
        }
        stamp_.assign(content.begin(), content.end());
        peerStampHeld_ = true;
        return;
    }
    if (!peerStampHeld_) {
        std::array<std::uint8_t, 9> stamp{kStampCommand};
        for (std::size_t i = 0; i < 8; ++i) {
            stamp[8 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(nowMs_) >> (8 * i));
        }
        stamp_.clear();
        AppendEscapedContent(stamp_, stamp);
    }
    peerStampHeld_ = false;
    RecordAndDecode(stamp_, content);
}

void LiveDecoder::RecordAndDecode(std::span<const std::uint8_t> stamp,
                                  std::span<const std::uint8_t> frame) {
    piece_.clear();
    AppendFramed(piece_, stamp);
    if (!frame.empty()) {
        AppendFramed(piece_, frame);
    }
    if (*record_ && !(*record_)(piece_)) {
        refused_ = true;
        return;
    }
    handler_(stamp);
    if (!frame.empty()) {
        handler_(frame);
    }
}

std::string DefaultRecordingName(std::int64_t nowMs) {
    return "live-" + UtcMinuteText(nowMs) + ".kss";
}

} // namespace tarvolin
