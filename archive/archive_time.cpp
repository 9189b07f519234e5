/*
 * Converts the --from and --to times into seconds since the mission epoch by fixed character
 * positions. The date sits at 0 to 9. An optional 'T' or space follows, then hh:mm and optionally
 * :ss, with an optional final 'Z'. std::chrono decides whether the calendar date exists.
 */
#include "archive/archive_time.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace tarvolin {
namespace {

// Reads count decimal digits starting at at. It returns empty when the text is too short or any
// character is not a digit, so signs and spaces are refused.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<std::int64_t> ParseRangeTime(std::string_view text, bool endOfDay) {
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    // text[4] and text[7] are in range, because reading the day at 8 needed at least 10
    // characters.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // ok() rejects a day past the month's end, such as 2019-02-29, and month 00 or 13.
    if (!date.ok()) {
        return std::nullopt;
    }
    std::int64_t secondOfDay = endOfDay ? 86399 : 0;
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        if (rest.back() == 'Z') {
            rest.remove_suffix(1);
        }
        // After the 'Z' is removed, rest holds the separator at 0, the hour at 1 and 2, ':' at 3
        // and the minute at 4 and 5, optionally followed by ':' and seconds. Only lengths 6 and 9
        // pass.
        const auto hour = Digits(rest, 1, 2);
        const auto minute = Digits(rest, 4, 2);
        if ((rest[0] != 'T' && rest[0] != ' ') || !hour || !minute || rest.size() < 6 ||
            rest[3] != ':' || *hour > 23 || *minute > 59) {
            return std::nullopt;
        }
        int second = 0;
        if (rest.size() != 6) {
            const auto seconds = Digits(rest, 7, 2);
            if (rest.size() != 9 || rest[6] != ':' || !seconds || *seconds > 59) {
                return std::nullopt;
            }
            second = *seconds;
        }
        // For "T12:26:40" this is 12*3600 + 26*60 + 40 = 44800.
        secondOfDay = *hour * 3600 + *minute * 60 + second;
    }
    constexpr std::int64_t kMissionEpochDays = 10957; // 2000-01-01 after 1970-01-01
    const std::int64_t days =
        std::chrono::sys_days{date}.time_since_epoch().count() - kMissionEpochDays;
    // For example, "2000-01-02" gives 86400, and "1999-12-31" with endOfDay gives -86400 + 86399 =
    // -1.
    const std::int64_t seconds = days * 86400 + secondOfDay;
    // Only the upper end is held; early dates stay negative.
    return std::min<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::max());
}

} // namespace tarvolin
