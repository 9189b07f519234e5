/*
 * Turns second counts into calendar dates and times of day. Mission time, counted from 2000-01-01,
 * and Unix time, counted from 1970-01-01, both go through one floor split into a day number and a
 * second of the day, then through the std::chrono civil calendar. Mission dates outside the years
 * 100 to 9999 come back empty; Unix times are converted with no range check.
 */
#include "core/mission_time.h"

#include <chrono>
#include <utility>

namespace tarvolin {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;
using namespace std::chrono_literals;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr sys_days kMissionEpoch{year_month_day{2000y / std::chrono::January / 1}};
// The years a date can hold; beyond them the date is empty.
constexpr std::int64_t kFirstDay =
    (sys_days{year_month_day{100y / std::chrono::January / 1}} - kMissionEpoch).count();
constexpr std::int64_t kLastDay =
    (sys_days{year_month_day{9999y / std::chrono::December / 31}} - kMissionEpoch).count();

// Floor division, so negative times fall on the day before the epoch.
std::pair<std::int64_t, std::int64_t> DayAndSecondOfDay(std::int64_t seconds) {
    std::int64_t dayNumber = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // With truncating division, -1 second gives day 0 and remainder -1; adding a day and stepping
    // back gives day -1 at second 86399, that is 23:59:59 of the day before.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --dayNumber;
    }
    return {dayNumber, secondOfDay};
}

DateTime DateTimeOf(sys_days day, std::int64_t secondOfDay) {
    const year_month_day date{day};
    return DateTime{static_cast<int>(date.year()),
                    static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())),
                    static_cast<int>(secondOfDay / 3600),
                    static_cast<int>(secondOfDay / 60 % 60),
                    static_cast<int>(secondOfDay % 60)};
}

} // namespace

std::optional<DateTime> MissionTimeToDate(std::int64_t seconds) {
    const auto [dayNumber, secondOfDay] = DayAndSecondOfDay(seconds);
    if (dayNumber < kFirstDay || dayNumber > kLastDay) {
        return std::nullopt;
    }
    return DateTimeOf(kMissionEpoch + days{dayNumber}, secondOfDay);
}

DateTime UtcDateTime(std::int64_t unixSeconds) {
    const auto [dayNumber, secondOfDay] = DayAndSecondOfDay(unixSeconds);
    // A sys_days counts days from 1970-01-01, so the day number is used as it stands.
    return DateTimeOf(sys_days{days{dayNumber}}, secondOfDay);
}

} // namespace tarvolin
