#include "core/time_text.h"

#include "core/mission_time.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tarvolin {
namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;

// Writes value at out in at least width digits, zeros first (a minus sign counts in the width);
// returns the count of characters written, at most 12.
std::size_t PutNumber(char* out, int value, int width) {
    if (value >= 0 && value < 100 && width == 2) { // the usual case, kept short: the CSV's times
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return 2;
    }
    char* at = out;
    auto magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *at++ = '-';
        magnitude = 0U - magnitude;
        --width;
    }
    char digits[10];
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    for (auto length = static_cast<int>(end - digits); length < width; ++length) {
        *at++ = '0';
    }
    at = std::copy(static_cast<const char*>(digits), end, at);
    return static_cast<std::size_t>(at - out);
}

void AppendNumber(std::string& out, int value, int width) {
    char text[12];
    out.append(text, PutNumber(text, value, width));
}

// Writes the parts of time as the pattern places them: Y the year in four digits; M, D, h, m, s
// the month, day, hour, minute and second in two; every other character as it stands.
void AppendDateTime(std::string& out, const DateTime& time, std::string_view pattern) {
    // Formed in place and appended once: the CSV file forms one for each of 50,000 records.
    constexpr std::size_t kMaxPattern = 16;
    char text[kMaxPattern * 12];
    std::size_t length = 0;
    for (const char c : pattern.substr(0, kMaxPattern)) {
        switch (c) {
        case 'Y':
            length += PutNumber(text + length, time.year, 4);
            break;
        case 'M':
            length += PutNumber(text + length, time.month, 2);
            break;
        case 'D':
            length += PutNumber(text + length, time.day, 2);
            break;
        case 'h':
            length += PutNumber(text + length, time.hour, 2);
            break;
        case 'm':
            length += PutNumber(text + length, time.minute, 2);
            break;
        case 's':
            length += PutNumber(text + length, time.second, 2);
            break;
        default:
            text[length++] = c;
        }
    }
    out.append(text, length);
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
