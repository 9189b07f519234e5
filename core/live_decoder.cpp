#include "core/live_decoder.h"

#include "core/kiss_bytes.h"
#include "core/kiss_writer.h"
#include "core/time_text.h"

#include <algorithm>
#include <array>

namespace tarvolin {

LiveDecoder::LiveDecoder(ProgramState& state, const ReadOptions& options)
    : merge_(options.mergeDuplicates ? std::optional<MergeFilter>(std::in_place) : std::nullopt),
      handler_(ReadingHandler(state, options, merge_ ? &*merge_ : nullptr)),
      reader_([this](std::span<const std::uint8_t> content) { OnFrame(content); },
              kMaxFrameLength) {}

void LiveDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                       std::vector<std::uint8_t>& recording) {
    nowMs_ = std::clamp<std::int64_t>(nowMs, 0, kLatestReceptionMs);
    recording_ = &recording;
    reader_.Feed(bytes);
    recording_ = nullptr;
}

void LiveDecoder::ConnectionLost() {
    reader_.Discard();
    peerStampPending_ = false;
}

void LiveDecoder::OnFrame(std::span<const std::uint8_t> content) {
    if (!content.empty() && content[0] == kStampCommand) {
        Pass(content);
        peerStampPending_ = true;
        return;
    }
    if (!peerStampPending_) {
        std::array<std::uint8_t, 9> stamp{kStampCommand};
        for (std::size_t i = 0; i < 8; ++i) {
            stamp[8 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(nowMs_) >> (8 * i));
        }
        stampContent_.clear();
        AppendEscapedContent(stampContent_, stamp);
        Pass(stampContent_);
    }
    peerStampPending_ = false;
    Pass(content);
}

void LiveDecoder::Pass(std::span<const std::uint8_t> content) {
    recording_->push_back(kFend);
    recording_->insert(recording_->end(), content.begin(), content.end());
    recording_->push_back(kFend);
    handler_(content);
}

std::string DefaultRecordingName(std::int64_t nowMs) {
    return "live-" + UtcMinuteText(nowMs) + ".kss";
}

} // namespace tarvolin
