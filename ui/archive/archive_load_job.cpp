/*
 * Reads a chosen range of an archive into a new RecordTable on a thread of its own. The table and
 * a new source reach the shared ProgramState only when the range was read whole, without a cancel.
 * The range is worked out in mission seconds: Between from the dialog's times, Everything and
 * LastWeek from the archive's own time span. Progress is measured in seconds of record time:
 * RangeKnown once with the length, then Progressed no more than once per 30 ms, and Finished once
 * through a queued call that joins the thread. ArchiveLoadText builds the status line from the
 * outcome.
 */
#include "ui/archive/archive_load_job.h"

#include "archive/archive_read.h"
#include "archive/archive_store.h"
#include "core/time_text.h"
#include "platform/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tarvolin {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{30};
constexpr std::int32_t kWeekSeconds = 7 * 86400;
constexpr qint64 kMissionEpochUnix = 946684800; // 2000-01-01T00:00:00Z

// Where the exports of a range go: after the archive's file, or in the home folder after a
// server's database.
std::string ExportPathOf(const std::string& location) {
    if (IsServerLocation(location)) {
        return QDir::home()
            .filePath(QString::fromStdString(ArchiveExportStem(location)))
            .toStdString();
    }
    // An absolute path, so the exports land beside the archive file whatever the working directory
    // is.
    return QFileInfo(QString::fromStdString(location)).absoluteFilePath().toStdString();
}

} // namespace

ArchiveLoadJob::ArchiveLoadJob(ProgramState& state, QObject* parent)
    : QObject(parent), state_(state) {}

ArchiveLoadJob::~ArchiveLoadJob() {
    Abort();
}

void ArchiveLoadJob::Start(const ArchiveChoice& choice, std::int32_t capacity) {
    // Assigning to a joinable std::thread would call std::terminate, so any earlier run is joined
    // first.
    Join();
    running_ = true;
    cancelled_ = false;
    thread_ = std::thread(&ArchiveLoadJob::Run, this, choice, capacity);
}

void ArchiveLoadJob::Abort() {
    cancelled_ = true;
    Join();
    // Drops any queued RangeKnown, Progressed or Finished, so nothing is emitted after Abort.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    running_ = false;
}

void ArchiveLoadJob::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// On the job's thread.
void ArchiveLoadJob::Run(const ArchiveChoice& choice, std::int32_t capacity) {
    const std::string location = choice.location.toStdString();
    ArchiveLoadOutcome outcome;
    outcome.name = LocationForMessages(location);
    // Copies outcome into the queued call at the moment finish runs. Each of the three paths below
    // calls it once and then returns.
    const auto finish = [this, &outcome] {
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                Join();
                running_ = false;
                emit Finished(outcome);
            },
            Qt::QueuedConnection);
    };
    std::string error;
    ArchiveAccess access;
    access.readOnly = true; // an archive on a read-only disk is read as well
    const auto store = OpenArchive(location, error, access);
    if (!store) {
        outcome.error = error;
        finish();
        return;
    }
    // Once the archive is open, its own name replaces the location text used for the messages.
    outcome.name = store->Name();
    FrameQuery query;
    // This default query takes everything from mission second 0 up. It stays in force when
    // TimeSpan leaves span empty, whatever range was chosen other than Between.
    query.from = 0;
    query.to = std::numeric_limits<std::int32_t>::max();
    std::optional<std::pair<std::int32_t, std::int32_t>> span;
    if (!store->TimeSpan(std::nullopt, span, error)) {
        outcome.error = error;
        finish();
        return;
    }
    if (choice.range == ArchiveRange::Between) {
        query.from = MissionSeconds(choice.from);
        // An end before the mission's time begins holds nothing; held to its start, it would
        // read the samples of a clock reset to 2000.
        query.to =
            choice.to.toSecsSinceEpoch() < kMissionEpochUnix ? -1 : MissionSeconds(choice.to);
    } else if (span) {
        query.to = span->second;
        // For example, with the newest sample at 1,000,000, LastWeek gives from = 1,000,000 −
        // 604,800 + 1 = 395,201, which is 604,800 seconds counting both ends. The max with 0 keeps
        // from at 0 or above for an archive that spans less than a week.
        query.from = choice.range == ArchiveRange::LastWeek
                         ? std::max(0, span->second - kWeekSeconds + 1)
                         : span->first;
    }
    outcome.from = query.from;
    outcome.to = query.to;
    // The progress follows the records' times through the part of the range that holds any.
    const std::int32_t first = span ? std::max(query.from, span->first) : query.from;
    const std::int32_t last = span ? std::min(query.to, span->second) : query.to;
    const auto seconds = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::int64_t{last} - std::int64_t{first}));
    QMetaObject::invokeMethod(
        this, [this, seconds] { emit RangeKnown(seconds); }, Qt::QueuedConnection);

    auto lastProgress = std::chrono::steady_clock::now();
    // Has the given capacity and keeps the newest records of a larger range, so recordsInRange can
    // exceed recordsStored.
    RecordTable table(capacity);
    const bool read = ReadRange(
        *store, query,
        [&](const TlmRecord& record, std::string_view) {
            ++outcome.recordsInRange;
            table.AppendOverOldest(record);
            // The clock is read only once in every 1024 records, when the count is a multiple of
            // 1024.
            if ((outcome.recordsInRange & 0x3FF) == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastProgress >= kProgressInterval) {
                    lastProgress = now;
                    // Measured from first, so a record time before it counts as 0 done.
                    const auto done = static_cast<std::uint64_t>(
                        std::max<std::int64_t>(0, std::int64_t{record.time} - first));
                    QMetaObject::invokeMethod(
                        this, [this, done] { emit Progressed(done); }, Qt::QueuedConnection);
                }
            }
            // Returning false asks ReadRange to stop.
            return !cancelled_;
        },
        error);
    table.KeepNewestInOrder();
    outcome.recordsStored = table.RecordCount();
    outcome.cancelled = cancelled_;
    // A read that fails while a cancel is pending is reported as the cancel, not as the error.
    if (!read && !cancelled_) {
        outcome.error = error;
    }
    // The state is touched only here, on the job's thread, and belongs to the job until Finished.
    if (read && !cancelled_) {
        state_.BeginSource({}, ExportPathOf(location));
        // Only a file archive has an id to add; a server location skips this.
        if (const auto file = IsServerLocation(location) ? std::nullopt : FileIdOf(location)) {
            state_.logFilesRead.push_back(*file); // no export replaces the archive
        }
        state_.records = std::move(table);
        outcome.shown = true;
    }
    finish();
}

// An error is reported first, then a cancel, then an empty range. For example, 150 records in the
// range with 100 stored gives "the newest 100 shown, the 50 older ones left out".
std::string ArchiveLoadText(const ArchiveLoadOutcome& outcome, std::int32_t capacity) {
    if (!outcome.error.empty()) {
        return outcome.error;
    }
    std::string text = outcome.name + ": ";
    const std::string range =
        "from " + IsoMissionTime(outcome.from) + " to " + IsoMissionTime(outcome.to);
    if (outcome.cancelled) {
        return text + "reading cancelled after " + std::to_string(outcome.recordsInRange) +
               " records " + range + "; the table on view stays as it was";
    }
    if (outcome.recordsInRange == 0) {
        return text + "no records " + range;
    }
    text += std::to_string(outcome.recordsInRange) + " records " + range;
    if (outcome.recordsInRange > outcome.recordsStored) {
        text += "; the newest " + std::to_string(outcome.recordsStored) + " shown, the " +
                std::to_string(outcome.recordsInRange - outcome.recordsStored) +
                " older ones left out (the table holds at most " + std::to_string(capacity) +
                "): choose a shorter range for them";
    }
    return text;
}

} // namespace tarvolin
