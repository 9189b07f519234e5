/*
 * Records, for each minute of a fixed range of mission seconds, whether any sample fell in it, and
 * turns that into one summary line per UTC day. The constructor sizes one flag per minute, Add
 * sets flags, and DayLines walks each day's slice of the flags, counting covered minutes and
 * gathering runs of empty minutes.
 */
#include "archive/coverage.h"

#include "core/mission_time.h"

#include <algorithm>
#include <cstdio>

namespace tarvolin {
namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

std::string DayText(std::int64_t day) {
    // Day times 86400 is the day's first mission second; with no date the line shows 0000-00-00.
    const auto date = MissionTimeToDate(day * 86400);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date ? date->year : 0,
                  date ? date->month : 0, date ? date->day : 0);
    return text;
}

std::string MinuteOfDayText(std::int64_t minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minute / 60),
                  static_cast<int>(minute % 60));
    return text;
}

} // namespace

// Both ends are cut to whole minutes, and a to before from leaves one minute: from 3600, to 7199
// gives minutes 60 to 119, 60 flags.
Coverage::Coverage(std::int32_t from, std::int32_t to)
    : firstMinute_(from / 60), lastMinute_(std::max(from, to) / 60),
      minutes_(static_cast<std::size_t>(lastMinute_ - firstMinute_ + 1), false) {}

void Coverage::Add(std::int32_t sampleTime) {
    const std::int64_t minute = sampleTime / 60;
    // Samples outside the range are dropped.
    if (minute >= firstMinute_ && minute <= lastMinute_) {
        minutes_[static_cast<std::size_t>(minute - firstMinute_)] = true;
    }
}

std::vector<std::string> Coverage::DayLines() const {
    std::vector<std::string> lines;
    for (std::int64_t day = firstMinute_ / kMinutesPerDay; day <= lastMinute_ / kMinutesPerDay;
         ++day) {
        const std::int64_t start = std::max(firstMinute_, day * kMinutesPerDay);
        const std::int64_t end = std::min(lastMinute_ + 1, (day + 1) * kMinutesPerDay);
        std::int64_t covered = 0;
        std::string gaps;
        std::int64_t gapStart = -1;
        // The loop runs one past the slice's end so that a gap still open there is closed and
        // reported.
        for (std::int64_t minute = start; minute <= end; ++minute) {
            const bool has =
                minute < end && minutes_[static_cast<std::size_t>(minute - firstMinute_)];
            covered += has ? 1 : 0;
            if (minute < end && !has) {
                gapStart = gapStart < 0 ? minute : gapStart;
                continue;
            }
            // Only gaps strictly over the limit are listed: empty minutes 0 to 10 give 00:00-00:11
            // (11 min), while a 10-minute gap is not listed.
            if (gapStart >= 0 && minute - gapStart > kCoverageGapMinutes) {
                gaps += gaps.empty() ? "" : ", ";
                gaps += MinuteOfDayText(gapStart - day * kMinutesPerDay) + "-" +
                        MinuteOfDayText(minute - day * kMinutesPerDay) + " (" +
                        std::to_string(minute - gapStart) + " min)";
            }
            gapStart = -1;
        }
        lines.push_back(DayText(day) + ": " + std::to_string(covered) + " of " +
                        std::to_string(end - start) + " minutes with a sample; gaps over " +
                        std::to_string(kCoverageGapMinutes) +
                        " minutes: " + (gaps.empty() ? "none" : gaps));
    }
    return lines;
}

} // namespace tarvolin
