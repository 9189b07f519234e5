/*
 * Runs an ArchiveImporter on a thread of its own, so that Add never waits for the archive. Add
 * queues frames into waiting_ under mutex_. Run opens the archive, then repeatedly waits for a
 * full batch, the interval or a finish. It moves out at most one batch and writes it with the lock
 * released. Finish asks for the end and waits up to grace; when that runs out, it writes to the
 * stop pipe so that the archive's waits end. After the first error, frames are only counted as
 * left out.
 */
#include "archive/background_importer.h"

#include "archive/archive_import.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace tarvolin {

BackgroundImporter::BackgroundImporter(std::string location, Options options)
    : options_(std::move(options)), name_(LocationForMessages(location)) {
    // O_NONBLOCK keeps Finish's single write from blocking. The read end becomes the archive's
    // stopDescriptor.
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        stopPipe_[0] = stopPipe_[1] = -1; // the archive is then waited for as long as it takes
    }
    // The thread starts after the pipe exists, because Run hands the pipe's read end to
    // OpenArchive.
    thread_ = std::thread(&BackgroundImporter::Run, this, std::move(location));
}

BackgroundImporter::~BackgroundImporter() {
    // The thread is joined before the pipe closes, since the archive may still watch the pipe's
    // read end until then.
    Finish();
    for (const int end : stopPipe_) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

bool BackgroundImporter::WaitUntilOpen(std::string& error) {
    std::unique_lock lock(mutex_);
    // opened_ is set whether or not opening worked, so this returns in both cases.
    changed_.wait(lock, [this] { return opened_; });
    error = error_;
    return error_.empty();
}

void BackgroundImporter::Add(ArchiveFrame frame) {
    std::unique_lock lock(mutex_);
    // After a finish or a failure, frames are counted as left out instead of queued.
    if (finishing_ || !error_.empty()) {
        ++leftOut_;
        return;
    }
    if (waiting_.size() >= options_.maxWaiting) {
        // The archive takes nothing; the recording is what keeps the frames.
        if (leftOut_++ == 0 && options_.onProblem) {
            const std::size_t waiting = waiting_.size() + inBatch_;
            lock.unlock();
            options_.onProblem(name_ + " has not taken the last " + std::to_string(waiting) +
                               " frames: further frames are not added to it, only recorded");
        }
        return;
    }
    waiting_.push_back(std::move(frame));
    // Run is woken early only when a batch is full; a smaller amount waits for the interval.
    if (waiting_.size() >= options_.framesPerBatch) {
        lock.unlock();
        changed_.notify_all();
    }
}

void BackgroundImporter::Finish(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    // Every exit from Run sets done_, so a second call, such as the destructor's, returns at once.
    if (!changed_.wait_for(lock, grace, [this] { return done_; })) {
        // givenUp_ is set before the stop byte, so the error Run records names the timeout rather
        // than the archive's own message.
        givenUp_ = true;
        if (stopPipe_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
        }
    }
    lock.unlock();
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

std::uint64_t BackgroundImporter::FramesLeftOut() const {
    const std::lock_guard lock(mutex_);
    return leftOut_;
}

// With the lock held: the first failure is kept, and the frames still waiting are left out.
void BackgroundImporter::SetError(const std::string& error) {
    if (error_.empty()) {
        error_ = givenUp_ ? name_ + ": it did not take the last frames within the time it was given"
                          : error;
    }
    // For example, 40 frames waiting and a batch of 2000 in flight add 2040 to leftOut_.
    leftOut_ += waiting_.size() + inBatch_;
    waiting_.clear();
    inBatch_ = 0;
}

// On the importer's thread: the archive is used there only.
void BackgroundImporter::Run(const std::string& location) {
    std::string error;
    ArchiveAccess access;
    // Lets Finish end waits inside OpenArchive and later archive calls.
    access.stopDescriptor = stopPipe_[0];
    auto store = OpenArchive(location, error, access);
    std::unique_lock lock(mutex_);
    opened_ = true;
    if (!store) {
        SetError(error.empty() ? name_ + ": could not be opened" : error);
        done_ = true;
        const std::string problem = error_;
        const bool sayNow = !finishing_; // else Finish's caller says it
        lock.unlock();
        changed_.notify_all();
        if (options_.onProblem && sayNow) {
            options_.onProblem(problem);
        }
        return;
    }
    changed_.notify_all();
    lock.unlock();
    ArchiveImporter importer(*store, options_.station, options_.importedMs,
                             options_.framesPerBatch);
    importer.BeginSource(options_.source);
    std::vector<ArchiveFrame> batch;
    auto due = std::chrono::steady_clock::now() + options_.interval;
    for (bool last = false; !last;) {
        lock.lock();
        // The wait also ends on the interval with nothing queued. Flushing an empty batch then
        // writes nothing.
        changed_.wait_until(
            lock, due, [this] { return finishing_ || waiting_.size() >= options_.framesPerBatch; });
        // A batch at a time, so that what waits stays within its bound.
        const std::size_t taken = std::min(waiting_.size(), options_.framesPerBatch);
        batch.assign(
            std::make_move_iterator(waiting_.begin()),
            std::make_move_iterator(waiting_.begin() + static_cast<std::ptrdiff_t>(taken)));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken));
        // Once finishing is asked, the predicate holds, so the loop takes batch after batch
        // without waiting until the queue is empty.
        last = finishing_ && waiting_.empty();
        // inBatch_ lets Add's message and SetError count frames that have left waiting_ but are
        // not yet written.
        inBatch_ = batch.size();
        lock.unlock();
        due = std::chrono::steady_clock::now() + options_.interval;
        for (ArchiveFrame& frame : batch) {
            importer.Add(std::move(frame));
        }
        batch.clear();
        importer.Flush();
        lock.lock();
        // Copied under the lock, so Counts() on another thread sees the totals so far.
        counts_ = importer.Counts();
        if (importer.Failed()) {
            SetError(importer.Error());
            done_ = true;
            const std::string problem = error_;
            const bool sayNow = !finishing_; // else Finish's caller says it
            lock.unlock();
            changed_.notify_all();
            if (options_.onProblem && sayNow) {
                options_.onProblem(problem);
            }
            return;
        }
        inBatch_ = 0;
        lock.unlock();
    }
    // The store closes before done_ is set, so once done_ is seen the archive is closed.
    store.reset();
    lock.lock();
    done_ = true;
    lock.unlock();
    changed_.notify_all();
}

} // namespace tarvolin
