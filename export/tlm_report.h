#pragma once

#include "core/record_texts.h"

#include <string>
#include <string_view>

namespace tarvolin {

inline constexpr std::string_view kTlmTitleLine = "Tarvolin Telemetry Decoder  by QR5TV";

// The text followed by blanks up to width characters; never shortened.
std::string PadRight(std::string_view text, int width);

// Seven lines ended by CR LF: title, a rule of sixty "=", an empty line and the channels 0 to 7 in
// pairs, each as name, value text and unit in fixed columns. Channel 8 is not part of it.
std::string TlmReportText(const RecordTexts& valueTexts);

} // namespace tarvolin
