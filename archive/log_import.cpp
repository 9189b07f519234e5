/*
 * Imports logs into an archive by running the usual log load with hooks that hand each frame to an
 * ArchiveImporter, then flushing it. It also checks station call signs and formats import counts.
 */
#include "archive/log_import.h"

#include "archive/archive_import.h"

#include <cctype>
#include <memory>
#include <utility>

namespace tarvolin {

LogImportResult ImportLogs(ArchiveStore& store, std::vector<std::string> logs,
                           const LogImportOptions& options) {
    ArchiveImporter importer(store, options.station, options.importedMs);
    // The records are not needed: only the frames go to the archive.
    auto state = std::make_unique<ProgramState>();
    LoadOptions load;
    load.listFrames = false;
    // False from either the front end's hook or the importer stops the import before this log.
    load.beforeLog = [&](const std::string& path) {
        return (!options.beforeLog || options.beforeLog(path)) && importer.BeginSource(path);
    };
    load.dataFrame = [&](std::span<const std::uint8_t> content, const FrameBuffer& buffer,
                         std::optional<std::int64_t> receivedMs) {
        // Data that gives no archive frame is passed over.
        if (auto frame = ArchiveFrameOf(content, buffer, receivedMs)) {
            importer.Add(std::move(*frame));
        }
    };
    load.progress = [&](std::uint64_t done, std::uint64_t total) {
        // Once the importer has failed, the load stops instead of reading on.
        return (!options.progress || options.progress(done, total)) && !importer.Failed();
    };
    load.afterLog = options.afterLog;
    LogImportResult result;
    result.report = OpenLogs(*state, std::move(logs), load);
    // This runs after any stop too, so frames still held go in.
    importer.Flush();
    result.counts = importer.Counts();
    result.error = importer.Error();
    return result;
}

std::optional<std::string> ArchiveStationCall(const std::string& given) {
    std::string call;
    for (const char c : given) {
        const auto byte = static_cast<unsigned char>(c);
        // One other character rejects the whole text instead of being dropped.
        if (!std::isalnum(byte) && c != '-' && c != '/') {
            return std::nullopt;
        }
        call.push_back(static_cast<char>(std::toupper(byte)));
    }
    // Empty text also gives nullopt; 21 characters is too long.
    if (call.empty() || call.size() > 20) {
        return std::nullopt;
    }
    return call;
}

std::string ImportCountsText(const ImportCounts& counts) {
    return "archive: " + std::to_string(counts.samplesAdded) + " samples added, " +
           std::to_string(counts.samplesThere) + " already there, " +
           std::to_string(counts.conflicts) + " conflicts; " + std::to_string(counts.framesAdded) +
           " frames added; " + std::to_string(counts.receptions) + " receptions";
}

} // namespace tarvolin
