/*
 * Runs ImportLogs on a std::thread of its own and reports back to the thread the object lives on
 * through queued calls: LogStarted as each log begins, Progressed no more than once per 30 ms, and
 * Finished once with the outcome. Start joins any earlier thread before reusing the member. Cancel
 * only sets an atomic flag that the import callbacks check. Abort also joins and drops the queued
 * calls, so nothing is emitted after it. ArchiveImportText turns an outcome into the status line.
 */
#include "ui/archive/archive_import_job.h"

#include "archive/log_import.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace tarvolin {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{30};

} // namespace

ArchiveImportJob::ArchiveImportJob(QObject* parent) : QObject(parent) {}

ArchiveImportJob::~ArchiveImportJob() {
    Abort();
}

void ArchiveImportJob::Start(const std::string& location, const std::string& station,
                             std::vector<std::string> logs) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so any earlier run
    // is joined first.
    Join();
    running_ = true;
    cancelled_ = false;
    thread_ = std::thread(&ArchiveImportJob::Run, this, location, station, std::move(logs));
}

void ArchiveImportJob::Abort() {
    cancelled_ = true;
    Join();
    // Drops the queued calls still waiting, Finished among them, so nothing runs on this object
    // after Abort, including when Abort is called from the destructor.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    running_ = false;
}

void ArchiveImportJob::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// On the job's thread.
void ArchiveImportJob::Run(const std::string& location, const std::string& station,
                           std::vector<std::string> logs) {
    ArchiveImportOutcome outcome;
    // Counted before the archive is opened, so the cancel text can say how many logs were asked
    // for.
    outcome.logCount = static_cast<int>(logs.size());
    std::string error;
    if (const auto store = OpenArchive(location, error)) {
        int number = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        LogImportOptions options;
        options.station = station;
        options.importedMs = NowMs();
        // Returning false stops before the next log once a cancel is asked for. number counts the
        // logs begun and is captured by value because the queued call runs later.
        options.beforeLog = [&](const std::string& path) {
            if (cancelled_) {
                return false;
            }
            ++number;
            QMetaObject::invokeMethod(
                this,
                [this, path = QString::fromStdString(path), number] {
                    emit LogStarted(path, number);
                },
                Qt::QueuedConnection);
            return true;
        };
        // Only bytesDone is passed on. Returning false asks ImportLogs to stop within the log in
        // hand.
        options.progress = [&](std::uint64_t bytesDone, std::uint64_t) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= kProgressInterval) {
                lastProgress = now;
                QMetaObject::invokeMethod(
                    this, [this, bytesDone] { emit Progressed(bytesDone); }, Qt::QueuedConnection);
            }
            return !cancelled_;
        };
        const LogImportResult result = ImportLogs(*store, std::move(logs), options);
        outcome.counts = result.counts;
        outcome.error = result.error;
        outcome.report = result.report;
    } else {
        outcome.error = error;
    }
    // Read after the work has ended, so it records a cancel asked for at any point during the run.
    outcome.cancelled = cancelled_;
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            // Runs on the object's thread. Joining here lets Run finish returning before running_
            // falls, and a new Start then finds nothing left to join.
            Join();
            running_ = false;
            emit Finished(outcome);
        },
        Qt::QueuedConnection);
}

// A failure is reported first, then a log that could not be read, then a cancel. The note that
// added data stays is appended to failures and cancels only.
std::string ArchiveImportText(const ArchiveImportOutcome& outcome) {
    std::string text = ImportCountsText(outcome.counts);
    const std::string rest = ": what was added stays, and adding the same logs again adds the rest";
    if (!outcome.error.empty()) {
        return text + "; " + outcome.error + rest;
    }
    if (outcome.report.failed) {
        return text + "; " + outcome.report.failedPath +
               " could not be read: " + outcome.report.reason;
    }
    if (outcome.cancelled) {
        return text + "; cancelled with " + std::to_string(outcome.report.logsRead) + " of " +
               std::to_string(outcome.logCount) + " logs added whole" + rest;
    }
    return text;
}

} // namespace tarvolin
