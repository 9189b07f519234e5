// View > Go to Record: a record number or a time, and the record nearest to it.
#include "ui/records/go_to_record.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

namespace tarvolin {
namespace {

// 86400 seconds, the same scale as the record times that targets are compared with.
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

// The parts of a time as typed; the seconds may be left out.
struct TypedTime {
    int hour = 0;
    int minute = 0;
    QString second; // empty when left out
};

// Seconds that were left out count as 0. The fields come from digit-only captures, so none is
// negative. For example, 12:26:40 gives 43200 + 1560 + 40 = 44800.
std::optional<std::int64_t> SecondsOfDay(const TypedTime& time) {
    const int second = time.second.isEmpty() ? 0 : time.second.toInt();
    if (time.hour > 23 || time.minute > 59 || second > 59) {
        return std::nullopt;
    }
    return time.hour * 3600 + time.minute * 60 + second;
}

// Days from 2000-01-01, counted with std::chrono. ok() rejects dates such as 30.02.2018 or month
// 13, and dates before 2000 give negative counts.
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

// A linear scan over slots 1..count. The strict "<" keeps the first of equally near records. On an
// empty table it returns 1, which is why GoToSlot checks the count first.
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

// Hour, minute and second sit in three consecutive capture groups starting at first. The second
// stays as text, so one that was left out is empty.
TypedTime TimeAt(const QRegularExpressionMatch& match, int first) {
    return {match.captured(first).toInt(), match.captured(first + 1).toInt(),
            match.captured(first + 2)};
}

// Hour and minute are padded to two digits for the message; the seconds are shown as typed.
QString TimeText(const TypedTime& time) {
    QString text =
        QString("%1:%2").arg(time.hour, 2, 10, QChar('0')).arg(time.minute, 2, 10, QChar('0'));
    return time.second.isEmpty() ? text : text + ":" + time.second;
}

// Slot 0 marks an answer that names no record.
GoToTarget Problem(const QString& problem) {
    return {0, problem};
}

// The record nearest to a date and time, or what is wrong with them.
GoToTarget AtDateAndTime(const RecordTable& records, int day, int month, int year,
                         const TypedTime& time, const QString& dateText) {
    const auto days = DaysSinceMissionEpoch(day, month, year);
    if (!days) {
        return Problem(QString("There is no day %1.").arg(dateText));
    }
    const auto seconds = SecondsOfDay(time);
    if (!seconds) {
        return Problem(QString("%1 is no time of day (00:00 to 23:59:59).").arg(TimeText(time)));
    }
    // The target in seconds since 2000-01-01, matched against each record's time.
    return {NearestSlot(records, *days * kSecondsPerDay + *seconds), {}};
}

} // namespace

QString GoToForms(std::int32_t recordCount) {
    // In lines of their own, so that no form is broken in its middle.
    return QString("a record number (1 to %1)\nor a time in UTC: 10.03.2018 12:26[:40],\n"
                   "2018-03-10 12:26[:40] or 12:26[:40] on the day on view")
        .arg(recordCount);
}

GoToTarget GoToSlot(const RecordTable& records, const QString& input, std::int32_t slotOnView) {
    const std::int32_t count = records.RecordCount();
    // An empty table is answered before any parsing, so the slots read below always exist.
    if (count == 0) {
        return Problem("There are no records.");
    }
    const QString text = input.trimmed();
    // The patterns are static, so each is compiled once and then reused.
    static const QRegularExpression kNumber(R"(^[0-9]+$)");
    static const QRegularExpression kDateTime(
        R"(^(([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4})) +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$)");
    static const QRegularExpression kIsoDateTime(
        R"(^(([0-9]{4})-([0-9]{2})-([0-9]{2}))[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?Z?$)");
    static const QRegularExpression kTimeOfDay(R"(^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$)");
    // Digits only. When toLongLong overflows, the answer is the last record; otherwise it is
    // clamped, so 0 gives 1 and 999 with 58 records gives 58.
    if (kNumber.match(text).hasMatch()) {
        bool fits = false;
        const qlonglong wanted = text.toLongLong(&fits);
        return {fits ? static_cast<std::int32_t>(std::clamp<qlonglong>(wanted, 1, count)) : count,
                {}};
    }
    // Group 1 is the whole date as typed, for the message. Groups 2 to 4 are day, month and year;
    // 5 to 7 are the time.
    if (const QRegularExpressionMatch match = kDateTime.match(text); match.hasMatch()) {
        return AtDateAndTime(records, match.captured(2).toInt(), match.captured(3).toInt(),
                             match.captured(4).toInt(), TimeAt(match, 5), match.captured(1));
    }
    if (const QRegularExpressionMatch match = kIsoDateTime.match(text); match.hasMatch()) {
        // The ISO groups run year 2, month 3, day 4, so they are passed in reverse to match day,
        // month, year.
        return AtDateAndTime(records, match.captured(4).toInt(), match.captured(3).toInt(),
                             match.captured(2).toInt(), TimeAt(match, 5), match.captured(1));
    }
    if (const QRegularExpressionMatch match = kTimeOfDay.match(text); match.hasMatch()) {
        const TypedTime time = TimeAt(match, 1);
        const auto seconds = SecondsOfDay(time);
        if (!seconds) {
            return Problem(
                QString("%1 is no time of day (00:00 to 23:59:59).").arg(TimeText(time)));
        }
        // The view slot is clamped, so an out-of-range slot still names a record whose day is
        // used.
        const std::int64_t onView = records.Slot(std::clamp(slotOnView, 1, count)).time;
        // The day on view; times before 2000 count their days back from it.
        const std::int64_t dayStart =
            onView - ((onView % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
        return {NearestSlot(records, dayStart + *seconds), {}};
    }
    // No form matched; the message lists all of them.
    return Problem("Type " + GoToForms(count) + ".");
}

} // namespace tarvolin
