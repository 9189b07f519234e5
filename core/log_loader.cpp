/*
 * Sorts the chosen log paths, starts a new source in the program state and reads each selected log
 * in turn through a fresh reading handler, adding its counts into one report. When duplicates are
 * merged, a single merge filter lives across the whole loop, so a log's repeats of earlier logs
 * are found too. The loop ends at the first failed log, at a progress stop, or when beforeLog
 * refuses.
 */
#include "core/log_loader.h"

#include "core/frame_handler.h"

#include <algorithm>

namespace tarvolin {
namespace {

// Only ASCII A to Z are folded; bytes from 128 up compare as they are.
unsigned char Lower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Case-folded order first, with byte order breaking ties so the ordering stays strict: "a.log"
// sorts before "B.log", and "A.log" before "a.log" because 'A' is below 'a'.
bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) < Lower(y); });
    const bool greater = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return Lower(x) < Lower(y); });
    return less || (!greater && a < b);
}

} // namespace

std::vector<std::string> SortLogPaths(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end(), CaseInsensitiveLess);
    return paths;
}

LoadReport OpenLogs(ProgramState& state, std::vector<std::string> chosenPaths,
                    const LoadOptions& options) {
    std::vector<std::string> logs = SortLogPaths(std::move(chosenPaths));
    std::string firstLog = logs.empty() ? std::string{} : logs.front();
    state.BeginSource(std::move(logs), std::move(firstLog));
    return LoadSelectedLogs(state, options);
}

LoadReport LoadSelectedLogs(ProgramState& state, const LoadOptions& options) {
    LoadReport report;
    // A copy: a front end may change selectedFiles while it handles events between two logs.
    const std::vector<std::string> logs = state.selectedFiles;
    // Made once, before the loop, so records and frames of earlier logs are still known while
    // later ones are read.
    std::optional<MergeFilter> merge;
    if (options.mergeDuplicates) {
        merge.emplace();
    }
    for (const std::string& path : logs) {
        state.currentLogPath = path;
        if (options.beforeLog && !options.beforeLog(path)) {
            break;
        }
        FrameHandler handler = ReadingHandler(state, options, merge ? &*merge : nullptr);
        const LogReadResult result = ReadLog(path, handler, options.progress);
        // Counted even for a log that failed or was stopped, since what it read stays in the
        // table.
        report.stats += handler.Stats();
        if (result.opened) {
            state.logFilesRead.push_back(result.file);
            if (options.afterLog) {
                options.afterLog(path, handler.Stats(), result);
            }
        }
        if (!result.ok) {
            report.failed = true;
            report.failedPath = path;
            report.reason = result.error;
            break;
        }
        if (result.stopped) {
            report.stopped = true;
            break;
        }
        // Only logs read to their end without failure or stop are counted.
        ++report.logsRead;
    }
    return report;
}

std::optional<std::pair<std::int32_t, std::int32_t>> RecordTimeRange(const RecordTable& table) {
    if (table.RecordCount() == 0) {
        return std::nullopt;
    }
    // Table slots run from 1 to RecordCount inclusive.
    std::int32_t earliest = table.Slot(1).time;
    std::int32_t latest = earliest;
    for (std::int32_t slot = 2; slot <= table.RecordCount(); ++slot) {
        earliest = std::min(earliest, table.Slot(slot).time);
        latest = std::max(latest, table.Slot(slot).time);
    }
    return std::make_pair(earliest, latest);
}

} // namespace tarvolin
