/*
 * Lays out the TLM report: a title, a rule, a blank line and four lines of two channels each,
 * padded by PadRight into fixed columns.
 */
#include "export/tlm_report.h"

#include "core/channels.h"

namespace tarvolin {

std::string PadRight(std::string_view text, int width) {
    std::string padded(text);
    // A width of zero or less, or a longer text, returns the text unchanged, so a long value
    // pushes the later columns right.
    if (width > 0 && padded.size() < static_cast<std::size_t>(width)) {
        padded.resize(static_cast<std::size_t>(width), ' ');
    }
    return padded;
}

std::string TlmReportText(const RecordTexts& valueTexts) {
    std::string text;
    text.append(kTlmTitleLine).append("\r\n");
    text.append(std::string(60, '=')).append("\r\n");
    text.append("\r\n");
    // a takes 0, 2, 4 and 6, pairing channels 0-1, 2-3, 4-5 and 6-7.
    for (std::size_t a = 0; a < 8; a += 2) {
        const Channel& left = kChannelTable[a];
        const Channel& right = kChannelTable[a + 1];
        text.append(PadRight(left.name, 20))
            .append(PadRight(valueTexts[a], 8))
            .append(PadRight(left.unit, 10))
            .append(" |  ")
            .append(PadRight(right.name, 20))
            .append(PadRight(valueTexts[a + 1], 8))
            .append(PadRight(right.unit, 8))
            .append("\r\n");
    }
    return text;
}

} // namespace tarvolin
