// View > Go to Record: a record number or a time, and the record nearest to it.
#include "ui/go_to_record.h"

#include "core/mission_time.h"
#include "ui/record_scroll_bar.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace tarvolin {
namespace {

// Seconds in a day, 86400, as a 64-bit value so that a day count multiplied by it cannot overflow
// an int.
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

// Seconds past midnight. The patterns admit digits only, so no part is negative and only the upper
// bounds need checking: 25:00:00 or 12:60:00 give nothing, and 01:01:01 gives 3661.
std::optional<std::int64_t> SecondsOfDay(int hour, int minute, int second) {
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return hour * 3600 + minute * 60 + second;
}

// Whole days from 1 January 2000 to the date, negative for earlier dates. The date is checked with
// ok(), so an impossible date such as 31.02.2024 or month 13 gives nothing.
std::optional<std::int64_t> DaysSinceMissionEpoch(int day, int month, int year) {
    namespace chrono = std::chrono;
    const chrono::year_month_day date{chrono::year(year),
                                      chrono::month(static_cast<unsigned>(month)),
                                      chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) {
        return std::nullopt;
    }
    const chrono::year_month_day epoch{chrono::year(2000), chrono::month(1), chrono::day(1)};
    return (chrono::sys_days(date) - chrono::sys_days(epoch)).count();
}

// Scans every slot from 1 to RecordCount for the smallest absolute time difference. The strict <
// keeps the first of equally near records, and a table with no records gives slot 1.
std::int32_t NearestSlot(const RecordTable& records, std::int64_t time) {
    std::int32_t nearest = 1;
    std::int64_t distance = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t slot = 1; slot <= records.RecordCount(); ++slot) {
        const std::int64_t d = std::abs(records.Slot(slot).time - time);
        if (d < distance) {
            distance = d;
            nearest = slot;
        }
    }
    return nearest;
}

} // namespace

std::optional<std::int32_t> GoToSlot(const RecordTable& records, const QString& input,
                                     std::int32_t slotOnView) {
    const std::int32_t count = records.RecordCount();
    // Returning here first means the clamps below are never given an upper bound of 0, below their
    // lower bound of 1.
    if (count == 0) {
        return std::nullopt;
    }
    const QString text = input.trimmed();
    static const QRegularExpression kNumber(R"(^[0-9]+$)");
    static const QRegularExpression kDateTime(
        R"(^([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4}) +([0-9]{1,2}):([0-9]{2}):([0-9]{2})$)");
    static const QRegularExpression kTimeOfDay(R"(^([0-9]{1,2}):([0-9]{2}):([0-9]{2})$)");
    if (kNumber.match(text).hasMatch()) {
        bool fits = false;
        const qlonglong wanted = text.toLongLong(&fits);
        // A digit string too long for qlonglong goes to the last record. Any other number is
        // clamped into 1..count: with 120 records, 0 gives 1 and 500 gives 120.
        return fits ? static_cast<std::int32_t>(std::clamp<qlonglong>(wanted, 1, count)) : count;
    }
    if (const QRegularExpressionMatch match = kDateTime.match(text); match.hasMatch()) {
        const auto days = DaysSinceMissionEpoch(
            match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        const auto seconds = SecondsOfDay(match.captured(4).toInt(), match.captured(5).toInt(),
                                          match.captured(6).toInt());
        if (!days || !seconds) {
            return std::nullopt;
        }
        // Days times 86400 plus the seconds of the day: the scale on which record times are
        // compared here.
        return NearestSlot(records, *days * kSecondsPerDay + *seconds);
    }
    if (const QRegularExpressionMatch match = kTimeOfDay.match(text); match.hasMatch()) {
        const auto seconds = SecondsOfDay(match.captured(1).toInt(), match.captured(2).toInt(),
                                          match.captured(3).toInt());
        if (!seconds) {
            return std::nullopt;
        }
        // The slot on view is clamped first, so a zero or stale slot still names a record of the
        // table.
        const std::int64_t onView = records.Slot(std::clamp(slotOnView, 1, count)).time;
        // Subtracting the remainder gives the start of that record's day. For example, a time on
        // view of 90061 gives 90061 − 3661 = 86400, and the typed seconds are added to that.
        return NearestSlot(records, onView - onView % kSecondsPerDay + *seconds);
    }
    return std::nullopt;
}

} // namespace tarvolin
