#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

// Every text of a time that the program shows or writes, independent of regional settings. A
// record's time is in mission time (seconds since 2000-01-01, see mission_time.h); a reception
// time in milliseconds since 1970 UTC.

// "dd.mm.yyyy hh:nn:ss", 19 characters, the time of day at characters 12 to 19; empty when the
// date cannot be formed (outside the years 100 to 9999). The record view, the CSV file, the chart.
std::string RecordTimeText(std::int64_t seconds);
// The same text appended to out (nothing when the date cannot be formed).
void AppendRecordTimeText(std::string& out, std::int64_t seconds);
// Characters 12 to 19 of RecordTimeText: the time of day "hh:nn:ss".
std::string TimeOfDayText(std::int64_t seconds);

// The same two texts of a reception time, to its whole second (rounded down, also before 1970).
std::string UtcDateTimeText(std::int64_t unixMilliseconds);
std::string UtcTimeOfDayText(std::int64_t unixMilliseconds);

// "2018-03-10T12:26:40Z": a record's time in ISO 8601 (JSON Lines).
std::string IsoMissionTime(std::int32_t seconds);
// "2024-09-05T06:24:24.123Z": a reception time in ISO 8601 (JSON Lines, forwarding).
std::string IsoUtcMilliseconds(std::int64_t unixMilliseconds);

// "2018-03-10 12:26:40": a frame file line's reception time, given in mission time.
std::string FrameFileTimeText(std::int64_t seconds);

// "20240905-0624": the minute of a time in UTC, for file names.
std::string UtcMinuteText(std::int64_t unixMilliseconds);

} // namespace tarvolin
