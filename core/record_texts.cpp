/*
 * Turns one record into the texts the view shows, choosing a formatter by channel index for each
 * present value. It also turns a reception time into a labelled UTC date, or into a fixed fallback
 * text.
 */
#include "core/record_texts.h"

#include "core/time_text.h"
#include "core/value_text.h"

namespace tarvolin {
namespace {

// Truncates toward zero through long long; for the whole values these channels hold nothing is
// lost, e.g. 42.0 gives "42".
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
        // An empty value leaves the array's default empty string in place.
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
        const std::string time = UtcDateTimeText(*receivedMs);
        // UtcDateTimeText gives an empty text for a date it cannot form, so that case falls
        // through to the unknown text.
        if (!time.empty()) {
            return "received " + time + " UTC";
        }
    }
    return "reception time unknown";
}

} // namespace tarvolin
