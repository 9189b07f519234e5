#pragma once

#include <cstdint>
#include <optional>

namespace tarvolin {

struct DateTime {
    int year, month, day, hour, minute, second;
};

// Seconds since 2000-01-01 00:00:00, no time zone, no leap seconds.
inline constexpr std::int64_t kMissionEpochUnixSeconds = 946684800;

// Empty when the date falls outside the years 100 to 9999, which a date can hold.
std::optional<DateTime> MissionTimeToDate(std::int64_t seconds);

// The date and time of day in UTC of seconds since 1970 (no leap seconds), for the times the
// program meets: the years 0 to 9999 (a frame file's four-digit year, a stamp's year 9999 at
// most).
DateTime UtcDateTime(std::int64_t unixSeconds);

} // namespace tarvolin
