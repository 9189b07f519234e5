/*
 * Builds the status-line texts of a load from its statistics and per-log lists. Counts get a
 * singular or plural noun, a single log is named by its full path, and several are listed by bare
 * file name. LoadedLogsText fits the first log's name into a width in pixels, keeping the count
 * part whole.
 */
#include "ui/loading/load_messages.h"

#include "core/log_stats.h"
#include "core/record_table.h"

#include <QFileInfo>
#include <QFontMetrics>

namespace tarvolin {
namespace {

std::string FileName(const std::string& path) {
    // Only '/' separates: "x/b.kss" gives "b.kss", and a path without one comes back whole.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Count(std::uint64_t count, const std::string& one, const std::string& many) {
    // Only 1 takes the singular: 0 gives "0 frames".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string MergedDuplicatesText(const LogStats& stats) {
    std::string text = Count(stats.recordsMerged, "duplicate record", "duplicate records") +
                       " and " + Count(stats.framesMerged, "frame", "frames") + " left out";
    // The conflict clause appears only when some record conflicted.
    if (stats.recordConflicts > 0) {
        text += "; " + Count(stats.recordConflicts, "record shares", "records share") +
                " a time with other values (kept)";
    }
    return text;
}

std::string DroppedRecordsText(const std::vector<DroppedRecords>& dropped) {
    const std::string limit = "the table holds at most " + std::to_string(kMaxRecords);
    // An empty list takes the second branch: a total of 0 and no names.
    if (dropped.size() == 1) {
        return dropped.front().path + ": " + std::to_string(dropped.front().count) +
               " records dropped, " + limit;
    }
    std::uint64_t total = 0;
    std::string perLog;
    for (const DroppedRecords& log : dropped) {
        total += log.count;
        // Logs of 10030 and 20010 dropped records give a total of 30040 and "a.kss 10030, b.kss
        // 20010".
        perLog +=
            (perLog.empty() ? "" : ", ") + FileName(log.path) + " " + std::to_string(log.count);
    }
    return std::to_string(total) + " records dropped, " + limit + ": " + perLog;
}

std::string LogsWithoutFramesText(const std::vector<LogWithoutFrames>& logs) {
    if (logs.size() == 1) {
        return logs.front().path + ": " + logs.front().text;
    }
    std::string names;
    for (const LogWithoutFrames& log : logs) {
        names += (names.empty() ? "" : ", ") + FileName(log.path);
    }
    // The number is of logs, not of frames.
    return "no frames found in " + std::to_string(logs.size()) + " logs: " + names;
}

QString LoadedLogsText(const QStringList& paths, int records, const QFontMetrics& metrics,
                       int width) {
    if (paths.isEmpty()) {
        return {};
    }
    QString rest;
    if (paths.size() > 1) {
        // Three paths give " + 2 more".
        rest = QString(" + %1 more").arg(paths.size() - 1);
    }
    rest += QString::fromUtf8(" \u2014 ") +
            (records == 1 ? QString("1 record") : QString("%1 records").arg(records));
    const QString name = QFileInfo(paths.front()).fileName();
    // The name gets only the pixels that rest leaves, so rest is never elided.
    return metrics.elidedText(name, Qt::ElideMiddle, width - metrics.horizontalAdvance(rest)) +
           rest;
}

} // namespace tarvolin
