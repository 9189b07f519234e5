#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

class QSettings;

namespace tarvolin {

enum class ArchiveRange { Everything, LastWeek, Between };

// Which archive the window uses, and for File > Open Archive which of its samples.
struct ArchiveChoice {
    QString location; // a SQLite file, or a postgresql:// server
    ArchiveRange range = ArchiveRange::Everything;
    QDateTime from; // UTC; with Between
    QDateTime to;
    QString station; // the station that received the logs added; empty: unknown
};

// What File > Open Archive and File > Add Logs to Archive ask for.
enum class ArchivePurpose { Open, AddLogs };

// The choice as remembered, the defaults where nothing is; and remembering it. A location that
// holds a password is not remembered (libpq takes it from PGPASSWORD or ~/.pgpass).
ArchiveChoice ReadArchiveChoice(const QSettings& store);
void WriteArchiveChoice(QSettings& store, const ArchiveChoice& choice);

// A time in mission seconds (since 2000-01-01 00:00:00 UTC), held to those a sample can have.
std::int32_t MissionSeconds(const QDateTime& utc);

} // namespace tarvolin
