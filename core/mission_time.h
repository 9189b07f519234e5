#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolin {

struct DateTime {
    int year, month, day, hour, minute, second;
};

// Seconds since 2000-01-01 00:00:00, no time zone, no leap seconds.
inline constexpr std::int64_t kMissionEpochUnixSeconds = 946684800;

// Empty when the date falls outside the years 100 to 9999, which a date can hold.
std::optional<DateTime> MissionTimeToDate(std::int64_t seconds);

// "dd.mm.yyyy hh:nn:ss", 19 characters, the time of day at characters 12 to 19; empty when the
// date cannot be formed. Independent of regional settings.
std::string RecordTimeText(std::int64_t seconds);

// The same text appended to out (nothing when the date cannot be formed).
void AppendRecordTimeText(std::string& out, std::int64_t seconds);

// Characters 12 to 19 of RecordTimeText: the time of day "hh:nn:ss".
std::string TimeOfDayText(std::int64_t seconds);

} // namespace tarvolin
