/*
 * Collects frames into an ImportBatch that carries the station, the import time and the current
 * source, and hands it to the store's AddBatch when framesPerBatch frames are gathered, when a new
 * source begins, or on Flush. The first failure stays in error_; after that, Add and Flush return
 * false and write nothing more.
 */
#include "archive/archive_import.h"

#include <utility>

namespace tarvolin {

ArchiveImporter::ArchiveImporter(ArchiveStore& store, std::string station, std::int64_t importedMs,
                                 std::size_t framesPerBatch)
    : store_(store), framesPerBatch_(framesPerBatch) {
    batch_.station = std::move(station);
    batch_.importedMs = importedMs;
    batch_.frames.reserve(framesPerBatch_);
}

bool ArchiveImporter::BeginSource(std::string source) {
    if (!Flush()) {
        return false;
    }
    batch_.source = std::move(source);
    return true;
}

bool ArchiveImporter::Add(ArchiveFrame frame) {
    if (Failed()) {
        return false;
    }
    batch_.frames.push_back(std::move(frame));
    // Below the batch size the frame only waits. With the default of 2000, the 2000th Add writes
    // the batch in one transaction.
    return batch_.frames.size() < framesPerBatch_ || Flush();
}

bool ArchiveImporter::Flush() {
    if (Failed()) {
        return false;
    }
    if (batch_.frames.empty()) {
        return true;
    }
    const bool added = store_.AddBatch(batch_, counts_, error_);
    batch_.frames.clear();
    // Even a store that fails without a reason leaves Failed() true, because of this fallback
    // message.
    if (!added && error_.empty()) {
        error_ = store_.Name() + ": could not be written";
    }
    return added;
}

} // namespace tarvolin
