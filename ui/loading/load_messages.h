#pragma once

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace tarvolin {
struct LogStats;
}

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin {

// Records of one log that the full table could not take.
struct DroppedRecords {
    std::string path;
    std::uint64_t count = 0;
};

// For one log "PATH: N records dropped, the table holds at most 50000"; for several,
// "N records dropped, the table holds at most 50000: a.kss 10030, b.kss 20010".
std::string DroppedRecordsText(const std::vector<DroppedRecords>& dropped);

// A log in which no frame was found, and why ("no frames found", as the tool says it).
struct LogWithoutFrames {
    std::string path;
    std::string text;
};

// For one log "PATH: no frames found" (and why); for several,
// "no frames found in 2 logs: a.png, b.txt".
std::string LogsWithoutFramesText(const std::vector<LogWithoutFrames>& logs);

// What merging duplicates left out: "58 duplicate records and 2 frames left out", followed by
// "; 3 records share a time with other values (kept)" when some did.
std::string MergedDuplicatesText(const LogStats& stats);

// What a load holds: "pass-a.kss + 1 more - 58 records" (an em dash), empty when no log was read.
// A file name too long for width pixels loses its middle.
QString LoadedLogsText(const QStringList& paths, int records, const QFontMetrics& metrics,
                       int width);

} // namespace tarvolin
