#include "core/time_text.h"

#include "core/mission_time.h"

#include <charconv>
#include <string_view>

namespace tarvolin {
namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;

// value in at least width digits, zeros first (a minus sign counts in the width).
void AppendNumber(std::string& out, int value, int width) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
        --width;
    }
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    if (length < width) {
        out.append(static_cast<std::size_t>(width - length), '0');
    }
    out.append(digits, static_cast<std::size_t>(length));
}

// Writes the parts of time as the pattern places them: Y the year in four digits; M, D, h, m, s
// the month, day, hour, minute and second in two; every other character as it stands.
void AppendDateTime(std::string& out, const DateTime& time, std::string_view pattern) {
    for (const char c : pattern) {
        switch (c) {
        case 'Y':
            AppendNumber(out, time.year, 4);
            break;
        case 'M':
            AppendNumber(out, time.month, 2);
            break;
        case 'D':
            AppendNumber(out, time.day, 2);
            break;
        case 'h':
            AppendNumber(out, time.hour, 2);
            break;
        case 'm':
            AppendNumber(out, time.minute, 2);
            break;
        case 's':
            AppendNumber(out, time.second, 2);
            break;
        default:
            out.push_back(c);
        }
    }
}

std::string DateTimeText(const DateTime& time, std::string_view pattern) {
    std::string text;
    AppendDateTime(text, time, pattern);
    return text;
}

// Whole seconds since 1970, rounded down also before 1970.
std::int64_t WholeSeconds(std::int64_t unixMilliseconds) {
    std::int64_t seconds = unixMilliseconds / kMillisecondsPerSecond;
    if (unixMilliseconds % kMillisecondsPerSecond < 0) {
        --seconds;
    }
    return seconds;
}

int MillisecondOfSecond(std::int64_t unixMilliseconds) {
    return static_cast<int>(unixMilliseconds -
                            WholeSeconds(unixMilliseconds) * kMillisecondsPerSecond);
}

} // namespace

void AppendRecordTimeText(std::string& out, std::int64_t seconds) {
    if (const auto date = MissionTimeToDate(seconds)) {
        AppendDateTime(out, *date, "D.M.Y h:m:s");
    }
}

std::string RecordTimeText(std::int64_t seconds) {
    std::string text;
    AppendRecordTimeText(text, seconds);
    return text;
}

std::string TimeOfDayText(std::int64_t seconds) {
    const auto date = MissionTimeToDate(seconds);
    return date ? DateTimeText(*date, "h:m:s") : std::string{};
}

std::string UtcDateTimeText(std::int64_t unixMilliseconds) {
    return RecordTimeText(WholeSeconds(unixMilliseconds) - kMissionEpochUnixSeconds);
}

std::string UtcTimeOfDayText(std::int64_t unixMilliseconds) {
    return TimeOfDayText(WholeSeconds(unixMilliseconds) - kMissionEpochUnixSeconds);
}

std::string IsoMissionTime(std::int32_t seconds) {
    return DateTimeText(UtcDateTime(seconds + kMissionEpochUnixSeconds), "Y-M-DTh:m:sZ");
}

std::string IsoUtcMilliseconds(std::int64_t unixMilliseconds) {
    std::string text = DateTimeText(UtcDateTime(WholeSeconds(unixMilliseconds)), "Y-M-DTh:m:s.");
    AppendNumber(text, MillisecondOfSecond(unixMilliseconds), 3);
    text.push_back('Z');
    return text;
}

std::string FrameFileTimeText(std::int64_t seconds) {
    return DateTimeText(UtcDateTime(seconds + kMissionEpochUnixSeconds), "Y-M-D h:m:s");
}

std::string UtcMinuteText(std::int64_t unixMilliseconds) {
    return DateTimeText(UtcDateTime(WholeSeconds(unixMilliseconds)), "YMD-hm");
}

} // namespace tarvolin
