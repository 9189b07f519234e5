#include "core/mission_time.h"

#include <chrono>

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

} // namespace

std::optional<DateTime> MissionTimeToDate(std::int64_t seconds) {
    // Floor division, so negative times fall on the day before the epoch.
    std::int64_t dayNumber = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --dayNumber;
    }
    if (dayNumber < kFirstDay || dayNumber > kLastDay) {
        return std::nullopt;
    }
    const year_month_day date{kMissionEpoch + days{dayNumber}};
    return DateTime{static_cast<int>(date.year()),
                    static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())),
                    static_cast<int>(secondOfDay / 3600),
                    static_cast<int>(secondOfDay / 60 % 60),
                    static_cast<int>(secondOfDay % 60)};
}

void AppendRecordTimeText(std::string& out, std::int64_t seconds) {
    const auto date = MissionTimeToDate(seconds);
    if (!date) {
        return;
    }
    char text[19];
    const auto two = [&text](int at, int value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, date->day);
    text[2] = '.';
    two(3, date->month);
    text[5] = '.';
    two(6, date->year / 100);
    two(8, date->year % 100);
    text[10] = ' ';
    two(11, date->hour);
    text[13] = ':';
    two(14, date->minute);
    text[16] = ':';
    two(17, date->second);
    out.append(text, sizeof text);
}

std::string RecordTimeText(std::int64_t seconds) {
    std::string text;
    AppendRecordTimeText(text, seconds);
    return text;
}

std::string TimeOfDayText(std::int64_t seconds) {
    const std::string text = RecordTimeText(seconds);
    return text.size() == 19 ? text.substr(11) : std::string{};
}

} // namespace tarvolin
