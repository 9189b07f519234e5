#include "core/mission_time.h"

namespace tarvolin {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 0000-03-01 (proleptic Gregorian) to 2000-01-01.
constexpr std::int64_t kEpochDaysFromCivilZero = 730425;

// Howard Hinnant's days-to-civil conversion, counting days from 0000-03-01.
DateTime CivilFromDays(std::int64_t days) {
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 = March
    DateTime date{};
    date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

} // namespace

std::optional<DateTime> MissionTimeToDate(std::int64_t seconds) {
    // Keep the arithmetic far from overflow; anything this large is outside years 100..9999.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    if (seconds > kLimit || seconds < -kLimit) {
        return std::nullopt;
    }
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    DateTime date = CivilFromDays(days + kEpochDaysFromCivilZero);
    if (date.year < 100 || date.year > 9999) {
        return std::nullopt;
    }
    date.hour = static_cast<int>(secondOfDay / 3600);
    date.minute = static_cast<int>(secondOfDay / 60 % 60);
    date.second = static_cast<int>(secondOfDay % 60);
    return date;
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
