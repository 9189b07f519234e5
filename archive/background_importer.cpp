#include "archive/background_importer.h"

#include "archive/archive_import.h"

#include <utility>

namespace tarvolin {

BackgroundImporter::BackgroundImporter(std::string location, Options options)
    : options_(std::move(options)) {
    thread_ = std::thread(&BackgroundImporter::Run, this, std::move(location));
}

BackgroundImporter::~BackgroundImporter() {
    Finish();
}

bool BackgroundImporter::WaitUntilOpen(std::string& error) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return opened_; });
    error = error_;
    return error_.empty();
}

void BackgroundImporter::Add(ArchiveFrame frame) {
    std::unique_lock lock(mutex_);
    if (finishing_ || !error_.empty()) {
        return;
    }
    waiting_.push_back(std::move(frame));
    if (waiting_.size() >= options_.framesPerBatch) {
        lock.unlock();
        changed_.notify_all();
    }
}

void BackgroundImporter::Finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

ImportCounts BackgroundImporter::Counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

std::string BackgroundImporter::Error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

// On the importer's thread: the archive is used there only.
void BackgroundImporter::Run(const std::string& location) {
    std::string error;
    auto store = OpenArchive(location, error);
    {
        const std::lock_guard lock(mutex_);
        opened_ = true;
        if (!store) {
            error_ =
                error.empty() ? LocationForMessages(location) + ": could not be opened" : error;
        }
    }
    changed_.notify_all();
    if (!store) {
        return;
    }
    ArchiveImporter importer(*store, options_.station, options_.importedMs,
                             options_.framesPerBatch);
    importer.BeginSource(options_.source);
    std::vector<ArchiveFrame> batch;
    auto due = std::chrono::steady_clock::now() + options_.interval;
    for (bool last = false; !last;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait_until(lock, due, [this] {
                return finishing_ || waiting_.size() >= options_.framesPerBatch;
            });
            last = finishing_;
            batch.swap(waiting_);
        }
        due = std::chrono::steady_clock::now() + options_.interval;
        for (ArchiveFrame& frame : batch) {
            importer.Add(std::move(frame));
        }
        batch.clear();
        importer.Flush();
        const std::lock_guard lock(mutex_);
        counts_ = importer.Counts();
        if (importer.Failed()) {
            error_ = importer.Error();
            waiting_.clear();
            return;
        }
    }
}

} // namespace tarvolin
