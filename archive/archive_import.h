#pragma once

#include "archive/archive_store.h"

#include <cstddef>
#include <string>

namespace tarvolin {

// Gathers the frames of an import into batches and adds each batch to the archive in a
// transaction of its own, so that an import stopped at any point keeps whole batches only, and
// running it again adds the rest.
class ArchiveImporter {
  public:
    ArchiveImporter(ArchiveStore& store, std::string station, std::int64_t importedMs,
                    std::size_t framesPerBatch = 2000);

    // The frames from now on come from this source; what is pending of the last one is added.
    bool BeginSource(std::string source);
    // Takes one frame; adds the batch once it is full. False once adding failed.
    bool Add(ArchiveFrame frame);
    // Adds what is pending.
    bool Flush();

    const ImportCounts& Counts() const { return counts_; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

  private:
    ArchiveStore& store_;
    std::size_t framesPerBatch_;
    ImportBatch batch_;
    ImportCounts counts_;
    std::string error_;
};

} // namespace tarvolin
