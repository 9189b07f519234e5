#pragma once

#include "archive/archive_store.h"
#include "core/log_loader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

// What a front end does around an import of logs: the same hooks as a load's (beforeLog may
// stop the import before a log, progress within one).
struct LogImportOptions {
    std::string station; // a call sign as the archive keeps it; empty: unknown
    std::int64_t importedMs = 0;
    std::function<bool(const std::string& path)> beforeLog;
    ReadProgress progress;
    std::function<void(const std::string& path, const LogStats& stats, const LogReadResult& read)>
        afterLog;
};

struct LogImportResult {
    ImportCounts counts;
    LoadReport report; // a log that could not be read, or a stop
    std::string error; // the archive could not be written: why
};

// Adds the logs (sorted as an Open sorts them) to the archive, a batch of frames at a time, each
// batch a transaction of its own: stopped at any point, the archive keeps whole batches and the
// same import adds the rest. The frames read before a stop are added too.
LogImportResult ImportLogs(ArchiveStore& store, std::vector<std::string> logs,
                           const LogImportOptions& options);

// A station's call sign as the archive keeps it: 1 to 20 letters (upper case), digits, "-", "/";
// empty for any other text.
std::optional<std::string> ArchiveStationCall(const std::string& given);

// "archive: 5800 samples added, 0 already there, 0 conflicts; 200 frames added; 200 receptions"
std::string ImportCountsText(const ImportCounts& counts);

} // namespace tarvolin
