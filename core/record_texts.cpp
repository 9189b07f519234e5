#include "core/record_texts.h"

#include "core/mission_time.h"
#include "core/value_text.h"

namespace tarvolin {
namespace {

std::string WholeNumberText(double value) {
    return std::to_string(static_cast<long long>(value));
}

std::string ModeText(double mode) {
    if (mode == 0) {
        return "SAFE";
    }
    if (mode == 1) {
        return "NORM";
    }
    return WholeNumberText(mode);
}

} // namespace

RecordTexts RecordDisplayTexts(const TlmRecord& record, char decimalSeparator) {
    RecordTexts texts;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& value = record.values[static_cast<size_t>(channel)];
        if (!value) {
            continue;
        }
        std::string& text = texts[static_cast<size_t>(channel)];
        if (channel == kSequenceChannel) {
            text = WholeNumberText(*value);
        } else if (channel == kModeChannel) {
            text = ModeText(*value);
        } else {
            text = ValueText(*value, decimalSeparator);
        }
    }
    return texts;
}

std::string ReceptionTimeText(std::optional<std::int64_t> receivedMs) {
    if (receivedMs) {
        // Whole seconds, rounded down also before 1970.
        std::int64_t seconds = *receivedMs / 1000;
        if (*receivedMs % 1000 < 0) {
            --seconds;
        }
        const std::string time = RecordTimeText(seconds - kMissionEpochUnixSeconds);
        if (!time.empty()) {
            return "received " + time + " UTC";
        }
    }
    return "reception time unknown";
}

} // namespace tarvolin
