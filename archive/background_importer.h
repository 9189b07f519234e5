#pragma once

#include "archive/archive_frame.h"
#include "archive/archive_store.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {

// Adds the frames of a live session to the archive as they arrive, on a thread of its own so that
// a slow or lost server never holds up the reception: a batch (a transaction) once
// framesPerBatch frames wait or interval has passed since the last one, whichever comes first,
// and the rest at Finish. After a failure no further frame is taken; the recording holds them.
class BackgroundImporter {
  public:
    struct Options {
        std::string station; // empty: unknown
        std::string source;  // the session's name: its recording, or the name of its exports
        std::int64_t importedMs = 0;
        std::size_t framesPerBatch = 2000;
        std::chrono::milliseconds interval{1000};
    };

    // Opens the archive at location (on the importer's thread) and starts taking frames.
    BackgroundImporter(std::string location, Options options);
    ~BackgroundImporter();
    BackgroundImporter(const BackgroundImporter&) = delete;
    BackgroundImporter& operator=(const BackgroundImporter&) = delete;

    // Waits until the archive is open: false, with the reason, when it could not be.
    bool WaitUntilOpen(std::string& error);
    // Takes a frame; it goes in with the next batch. Never waits for the archive.
    void Add(ArchiveFrame frame);
    // Adds what waits, closes the archive and ends the thread; then Counts and Error are final.
    void Finish();

    ImportCounts Counts() const;
    // Why the archive could not be opened or written; empty while all went in.
    std::string Error() const;

  private:
    void Run(const std::string& location);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ArchiveFrame> waiting_;
    bool opened_ = false; // the attempt to open is over
    bool finishing_ = false;
    ImportCounts counts_;
    std::string error_;
    std::thread thread_;
};

} // namespace tarvolin
