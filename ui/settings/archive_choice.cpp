/*
 * Reads and writes the archive choice under "archive/" keys and converts a UTC time to mission
 * seconds. Reading falls back to defaults wherever a key is missing or its value is out of range.
 * Writing stores every field except a location that LocationForMessages changes.
 */
#include "ui/settings/archive_choice.h"

#include "archive/archive_store.h"

#include <QSettings>

#include <algorithm>
#include <limits>

namespace tarvolin {
namespace {

const QString kLocationKey = "archive/location";
const QString kRangeKey = "archive/range";
const QString kFromKey = "archive/from";
const QString kToKey = "archive/to";
const QString kStationKey = "archive/station";

QDateTime MissionEpoch() {
    return {QDate(2000, 1, 1), QTime(0, 0), Qt::UTC};
}

} // namespace

ArchiveChoice ReadArchiveChoice(const QSettings& store) {
    ArchiveChoice choice;
    choice.location = store.value(kLocationKey).toString();
    const int range = store.value(kRangeKey, 0).toInt();
    // A stored value outside the enum, such as -1 or 7 from an edited file, leaves the default
    // Everything in place.
    if (range >= 0 && range <= static_cast<int>(ArchiveRange::Between)) {
        choice.range = static_cast<ArchiveRange>(range);
    }
    // Defaults are counted from today's midnight T in UTC: from is T minus seven days, and to is T
    // plus one day minus one second, so the whole of today is included.
    const QDateTime today(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), Qt::UTC);
    choice.from = store.value(kFromKey, today.addDays(-7)).toDateTime().toUTC();
    choice.to = store.value(kToKey, today.addDays(1).addSecs(-1)).toDateTime().toUTC();
    choice.station = store.value(kStationKey).toString();
    return choice;
}

void WriteArchiveChoice(QSettings& store, const ArchiveChoice& choice) {
    const std::string location = choice.location.toStdString();
    // The location is stored only when LocationForMessages returns it unchanged. When it is
    // skipped, the key keeps whatever value it held before.
    if (LocationForMessages(location) == location) {
        store.setValue(kLocationKey, choice.location);
    }
    store.setValue(kRangeKey, static_cast<int>(choice.range));
    store.setValue(kFromKey, choice.from);
    store.setValue(kToKey, choice.to);
    store.setValue(kStationKey, choice.station);
}

std::int32_t MissionSeconds(const QDateTime& utc) {
    // A time before the epoch gives a negative count and is held to 0. A time past the int32 range
    // is held to its maximum, so the cast cannot wrap.
    const qint64 seconds = MissionEpoch().secsTo(utc);
    return static_cast<std::int32_t>(
        std::clamp<qint64>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace tarvolin
