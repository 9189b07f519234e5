#pragma once

#include "core/log_file.h"
#include "core/log_stats.h"
#include "core/program_state.h"
#include "core/read_options.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin {

// Ascending, upper and lower case not distinguished (ties in exact byte order).
std::vector<std::string> SortLogPaths(std::vector<std::string> paths);

struct LoadReport {
    int logsRead = 0;
    LogStats stats;
    bool failed = false;
    std::string failedPath; // the log at which reading stopped
    std::string reason;
    bool stopped = false; // the progress callback stopped the load; what was read stays
};

// How a load reads its frames, and what a front end does around each log.
struct LoadOptions : ReadOptions {
    // Just before a log is read, after currentLogPath was set to it; false stops the loading
    // there (the program is being closed).
    std::function<bool(const std::string& path)> beforeLog;
    // After each log whose reading began, with what it found and how it was read.
    std::function<void(const std::string& path, const LogStats& stats, const LogReadResult& read)>
        afterLog;
    // While a log is read (see ReadProgress); false stops the loading within that log, after
    // which afterLog still runs for it.
    ReadProgress progress;
};

// One Open command for a made choice: empties the record table, keeps the sorted choice as
// selectedFiles and reads the logs in that order.
LoadReport OpenLogs(ProgramState& state, std::vector<std::string> chosenPaths,
                    const LoadOptions& options = {});

// Reads every log of selectedFiles into the table, in order. Stops at the first log that cannot
// be read; the logs before it stay read.
LoadReport LoadSelectedLogs(ProgramState& state, const LoadOptions& options = {});

// The earliest and latest time among the stored records.
std::optional<std::pair<std::int32_t, std::int32_t>> RecordTimeRange(const RecordTable& table);

} // namespace tarvolin
