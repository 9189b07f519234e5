#pragma once

#include "archive/archive_frame.h"
#include "archive/archive_store.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {

// Adds the frames of a live session to the archive as they arrive, on a thread of its own so that
// a slow, locked or lost server never holds up the reception: a batch (a transaction) once
// framesPerBatch frames wait or interval has passed since the last one, whichever comes first,
// and the rest at Finish. At most maxWaiting frames wait: while the archive takes none, further
// frames are left out (the recording holds them). After a failure no further frame is taken.
class BackgroundImporter {
  public:
    struct Options {
        std::string station; // empty: unknown
        std::string source;  // the session's name: its recording, or the name of its exports
        std::int64_t importedMs = 0;
        std::size_t framesPerBatch = 2000;
        std::chrono::milliseconds interval{1000};
        std::size_t maxWaiting = 20000; // about 20 MB
        // Called on the importer's thread, at once, when the archive fails or first leaves
        // frames out (with what happened).
        std::function<void(const std::string& problem)> onProblem;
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
    // An archive that has not taken the frames within grace is given up (they stay in the
    // recording).
    void Finish(std::chrono::milliseconds grace = std::chrono::seconds{5});

    ImportCounts Counts() const;
    // Why the archive could not be opened or written; empty while all went in.
    std::string Error() const;
    // The frames that were not added: left out while the queue was full, or waiting when the
    // archive failed or was given up.
    std::uint64_t FramesLeftOut() const;

  private:
    void Run(const std::string& location);
    void SetError(const std::string& error);

    Options options_;
    std::string name_; // the archive as messages show it
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ArchiveFrame> waiting_;
    bool opened_ = false; // the attempt to open is over
    bool finishing_ = false;
    bool done_ = false;       // the thread's work is over
    bool givenUp_ = false;    // Finish stopped waiting for the archive
    std::size_t inBatch_ = 0; // frames taken from waiting_ and not yet committed
    std::uint64_t leftOut_ = 0;
    ImportCounts counts_;
    std::string error_;
    int stopPipe_[2] = {-1, -1}; // written once Finish gives the archive up
    std::thread thread_;
};

} // namespace tarvolin
