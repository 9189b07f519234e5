/*
 * Runs OpenLogs on a worker thread and relays its callbacks as queued calls, which run on this
 * object's thread and emit the job's signals in the order they were posted. After each log the
 * worker blocks on a condition variable until the queued LogFinished report has run and called
 * Shown, so the window has handled one log before the next begins. Start joins any earlier thread
 * and resets the shared flags. Abort sets both flags, releases a waiting worker, joins it and
 * drops the reports still queued. The last report joins the thread and clears running_ before
 * emitting Finished.
 */
#include "ui/loading/load_job.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace tarvolin {
namespace {

// Progress is reported this often: enough for a smooth bar, few enough not to flood the window.
constexpr std::chrono::milliseconds kProgressInterval{30};

} // namespace

LoadJob::LoadJob(ProgramState& state, QObject* parent) : QObject(parent), state_(state) {}

LoadJob::~LoadJob() {
    Abort();
}

void LoadJob::Start(std::vector<std::string> paths, bool mergeDuplicates, bool collectFrames) {
    // An ended thread must be joined before thread_ is assigned again: assigning to a joinable
    // std::thread calls std::terminate.
    Join();
    running_ = true;
    cancelled_ = false;
    aborted_ = false;
    recordsHandedOver_ = 0;
    framesToForward_.clear();
    {
        const std::lock_guard lock(mutex_);
        // shown_ is read by the worker under mutex_; a true left from an earlier load would let
        // the first wait pass at once.
        shown_ = false;
    }
    LoadOptions options;
    options.mergeDuplicates = mergeDuplicates;
    thread_ = std::thread(&LoadJob::Run, this, std::move(paths), std::move(options), collectFrames);
}

void LoadJob::Abort() {
    aborted_ = true;
    cancelled_ = true;
    // aborted_ is set first, so the wait's predicate stays true for every later wait and the
    // progress callback returns false.
    Shown(); // a job waiting for the window goes on, to its end
    Join();
    // What the job reported and the window has not seen yet belongs to the load that ended here.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // Cleared here because the report that would clear it was just removed.
    running_ = false;
}

void LoadJob::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoadJob::Post(std::function<void()> report) {
    QMetaObject::invokeMethod(this, std::move(report), Qt::QueuedConnection);
}

void LoadJob::WaitUntilShown() {
    std::unique_lock lock(mutex_);
    // The predicate covers a Shown that came before the wait and spurious wakeups; resetting
    // shown_ makes the next log wait again.
    shownChanged_.wait(lock, [this] { return shown_ || aborted_; });
    shown_ = false;
}

void LoadJob::Shown() {
    {
        const std::lock_guard lock(mutex_);
        shown_ = true;
    }
    shownChanged_.notify_one();
}

// On the job's thread.
void LoadJob::Run(std::vector<std::string> paths, LoadOptions options, bool collectFrames) {
    // Captured by reference below; valid because OpenLogs returns before Run does.
    int number = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    options.beforeLog = [&](const std::string& path) {
        if (cancelled_) {
            return false;
        }
        ++number;
        Post(
            [this, path = QString::fromStdString(path), number] { emit LogStarted(path, number); });
        return true;
    };
    options.progress = [&](std::uint64_t bytesDone, std::uint64_t) {
        const auto now = std::chrono::steady_clock::now();
        // With callbacks every 10 ms, one report is posted at about 30 ms, 60 ms and so on; the
        // rest are dropped.
        if (now - lastProgress >= kProgressInterval) {
            lastProgress = now;
            Post([this, bytesDone] { emit Progressed(bytesDone); });
        }
        return !aborted_;
    };
    options.afterLog = [&](const std::string& path, const LogStats& stats,
                           const LogReadResult& read) {
        LogRead log{path, stats, {}, {}};
        if (stats.framesListed + stats.stampFrames + stats.framesMerged == 0) {
            log.noFrames = NoFramesText(read);
        }
        const std::int32_t count = state_.records.RecordCount();
        // Slots count from 1: with 100 handed over and count 148, slots 101 to 148 are this log's
        // 48 records, copied here because the table stays the job's until Finished.
        log.newRecords.reserve(static_cast<std::size_t>(count - recordsHandedOver_));
        for (std::int32_t slot = recordsHandedOver_ + 1; slot <= count; ++slot) {
            log.newRecords.push_back(state_.records.Slot(slot));
        }
        recordsHandedOver_ = count;
        Post([this, log = std::move(log)] {
            emit LogFinished(log);
            Shown();
        });
        // Holds the next log back, so its beforeLog sees a Cancel made while this one was shown.
        WaitUntilShown();
    };
    if (collectFrames) {
        options.receivedFrame = [this](std::span<const std::uint8_t> frame,
                                       std::int64_t receivedMs) {
            framesToForward_.push_back({{frame.begin(), frame.end()}, receivedMs});
        };
    }
    LoadOutcome outcome;
    outcome.report = OpenLogs(state_, std::move(paths), options);
    outcome.framesCollected = collectFrames;
    *outcome.framesToForward = std::exchange(framesToForward_, {});
    Post([this, outcome = std::move(outcome)] {
        // The report is posted at the end of Run; the join waits for the thread to finish
        // returning.
        Join();
        running_ = false;
        emit Finished(outcome);
    });
}

} // namespace tarvolin
