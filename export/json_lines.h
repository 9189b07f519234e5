#pragma once

#include "core/limit_watch.h"
#include "core/record_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

// One record as a JSON object on one line (no line end): its number in the table, its time and
// reception time in ISO 8601 UTC (reception null when unknown), the nine values as JSON numbers
// at full precision and the log it came from, e.g.
// {"record":1,"time":"2018-03-10T12:26:40Z","sequence":560,"mode":1,"battery_voltage_v":3.86,
//  ...,"received":"2024-09-05T06:24:24.123Z","log":"/data/pass.kss"}
// logJson is the log's path as a JSON string (JsonString), made once per log. With levels, a
// record with a channel beyond its limits ends in "limits":{"battery_voltage_v":"alarm-low"}.
void AppendJsonLine(std::string& out, const TlmRecord& record, std::int32_t recordNumber,
                    std::string_view logJson, const RecordLevels* levels = nullptr);
std::string JsonLine(const TlmRecord& record, std::int32_t recordNumber, std::string_view logPath);

// A text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

} // namespace tarvolin
