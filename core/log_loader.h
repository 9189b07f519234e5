#pragma once

#include "core/program_state.h"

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
};

// Called just before each log is read, after CurrentLogPath was set to it; false stops the
// loading there (the program is being closed).
using BeforeLogHook = std::function<bool(const std::string& path)>;

// One Open command for a made choice: resets the record table, keeps the sorted choice as
// SelectedFiles and reads the logs in that order.
LoadReport OpenLogs(ProgramState& state, const CoreCallbacks& callbacks,
                    std::vector<std::string> chosenPaths, const BeforeLogHook& beforeLog = {});

// Reads every log of SelectedFiles into the table, in order. Stops at the first log that cannot
// be read; the logs before it stay read.
LoadReport LoadSelectedLogs(ProgramState& state, const CoreCallbacks& callbacks,
                            const BeforeLogHook& beforeLog = {});

// The earliest and latest time among the stored records.
std::optional<std::pair<std::int32_t, std::int32_t>> RecordTimeRange(const RecordTable& table);

} // namespace tarvolin
