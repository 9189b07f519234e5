#pragma once

#include "core/channels.h"
#include "core/record_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvolin {

using RecordTexts = std::array<std::string, kChannelCount>;

// The texts the record view shows for one record, and the TLM report writes: Sequence as a whole
// number, Mode as "SAFE" (0), "NORM" (1) or its number, channels 2 to 8 through ValueText.
// Each text depends on this record alone; an empty value gives an empty text.
RecordTexts RecordDisplayTexts(const TlmRecord& record, char decimalSeparator);

// When a record's frame was received, to the second: "received dd.mm.yyyy hh:nn:ss UTC", or
// "reception time unknown" when the time is not known or cannot be shown as a date.
std::string ReceptionTimeText(std::optional<std::int64_t> receivedMs);

} // namespace tarvolin
