/*
 * Ties the Open and Merge actions, the progress widget and a LoadJob together, and turns the job's
 * signals into this object's signals for the window. Open resets the per-load lists, starts the
 * job and shows the progress. OnLogStarted and OnLogFinished keep the byte offsets and gather
 * dropped records, logs without frames and call signs. OnFinished composes one status text from
 * them. The merge choice is stored in settings when they can be opened, and is read only at Open.
 */
#include "ui/loading/log_loading.h"

#include "core/log_stats.h"
#include "core/wod_decoder.h"
#include "ui/common/load_progress.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>

namespace tarvolin {
namespace {

// Shared by the read at construction and the write on each toggle.
const QString kMergeDuplicatesKey = "mergeDuplicates";

std::uint64_t FileSize(const QString& path) {
    const QFileInfo file(path);
    // A path that is not a regular file adds nothing to the byte total.
    return file.isFile() ? static_cast<std::uint64_t>(file.size()) : 0;
}

} // namespace

// The job and the actions are children of this, and the progress a child of client, so Qt deletes
// them with their parents.
LogLoading::LogLoading(ProgramState& state, const UiSeams& seams, QWidget* client)
    : QObject(client), state_(state), seams_(seams), client_(client),
      job_(new LoadJob(state, this)), progress_(new LoadProgress(client)),
      openAction_(new QAction("&Open Kissfile", this)),
      mergeAction_(new QAction("&Merge duplicates", this)) {
    openAction_->setObjectName("openAction");
    openAction_->setShortcut(QKeySequence::Open);
    // For the logs of several stations that heard the same passes; applies to the next Open.
    mergeAction_->setObjectName("mergeDuplicatesAction");
    mergeAction_->setCheckable(true);
    // Without a settings seam the choice starts unchecked and is never stored.
    if (seams_.openSettings) {
        mergeAction_->setChecked(seams_.openSettings()->value(kMergeDuplicatesKey, false).toBool());
    }
    connect(mergeAction_, &QAction::toggled, this, &LogLoading::RememberMergeChoice);
    progress_->setObjectName("loadProgress");
    progress_->hide();
    // Cancel only sets the job's flag; the log in hand is still read to its end.
    connect(progress_, &LoadProgress::CancelRequested, job_, &LoadJob::Cancel);
    connect(job_, &LoadJob::LogStarted, this, &LogLoading::OnLogStarted);
    // Progressed carries bytes within the log in hand, as ShowLogBytes takes them.
    connect(job_, &LoadJob::Progressed, progress_, &LoadProgress::ShowLogBytes);
    connect(job_, &LoadJob::LogFinished, this, &LogLoading::OnLogFinished);
    connect(job_, &LoadJob::Finished, this, &LogLoading::OnFinished);
}

void LogLoading::RememberMergeChoice() {
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kMergeDuplicatesKey, mergeAction_->isChecked());
    }
    // The table on view was read with the choice before.
    emit Message(mergeAction_->isChecked() ? "duplicates are merged from the next Open on"
                                           : "duplicates are kept from the next Open on",
                 {});
}

std::optional<QStringList> LogLoading::Choose() {
    if (job_->Running()) {
        return std::nullopt;
    }
    const LogChoice choice = seams_.chooseLogs(client_->window());
    // TooMany is reported here and then falls to nullopt with Cancelled.
    if (choice.kind == LogChoiceKind::TooMany) {
        seams_.showMessage(client_->window(), "Tarvolin Telemetry Decoder",
                           QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"),
                           QMessageBox::NoIcon);
    }
    if (choice.kind != LogChoiceKind::Chosen) {
        return std::nullopt;
    }
    return choice.paths;
}

bool LogLoading::Open(const QStringList& paths, bool collectFrames) {
    if (job_->Running() || paths.isEmpty()) {
        return false;
    }
    std::vector<std::string> logs;
    std::uint64_t totalBytes = 0;
    for (const QString& path : paths) {
        logs.push_back(path.toStdString());
        totalBytes += FileSize(path);
    }
    logCount_ = static_cast<int>(logs.size());
    // Fixed for this load: toggling during it changes neither the reading nor the report.
    merging_ = mergeAction_->isChecked();
    logsRead_.clear();
    bytesBeforeLog_ = 0;
    logBytes_ = 0;
    dropped_.clear();
    withoutFrames_.clear();
    callSigns_.clear(); // the call signs of this load's frames only
    // The job first: whatever the window does while the load is announced sees it running.
    job_->Start(std::move(logs), merging_, collectFrames);
    // Restored only in OnFinished, which each started load reaches once, through the job's
    // Finished or through Abort.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    emit Started();
    progress_->show();
    progress_->Start(totalBytes, logCount_);
    return true;
}

void LogLoading::Abort() {
    if (!job_->Running()) {
        return;
    }
    // The job's Abort discards its queued Finished, so the load is ended here with a stopped
    // report and no frames.
    job_->Abort();
    // The load ends here, with what was shown of it; nothing of it is forwarded.
    LoadOutcome stopped;
    stopped.report.stopped = true;
    OnFinished(stopped);
}

void LogLoading::OnLogStarted(const QString& path, int number) {
    // With logs of 1000 and 500 bytes, the second starts at offset 1000.
    bytesBeforeLog_ += logBytes_;
    logBytes_ = FileSize(path);
    progress_->StartLog(number, bytesBeforeLog_);
    emit Message(path.toStdString(), path.toStdString());
}

void LogLoading::OnLogFinished(const LogRead& log) {
    // Shows the whole log as read, since throttled progress reports may have left off before its
    // last bytes.
    progress_->ShowLogBytes(logBytes_);
    logsRead_.push_back(QString::fromStdString(log.path));
    if (log.stats.recordsDropped > 0) {
        dropped_.push_back({log.path, log.stats.recordsDropped});
    }
    if (!log.noFrames.empty()) {
        withoutFrames_.push_back({log.path, log.noFrames});
    }
    // The call signs change frame by frame: they are shown once the log has been read.
    if (log.stats.lastCallSigns) {
        // Each log that has call signs replaces the earlier ones, so the last such log wins.
        callSigns_.assign(CallSignsText(*log.stats.lastCallSigns));
    }
    emit LogShown(log, logsRead_, callSigns_);
}

void LogLoading::OnFinished(const LoadOutcome& outcome) {
    QApplication::restoreOverrideCursor();
    progress_->hide();
    const LoadReport& report = outcome.report;
    std::string status;
    std::string path;
    if (report.failed) {
        status = report.failedPath + " could not be read: " + report.reason;
        path = report.failedPath;
    } else if (progress_->Cancelled() && logsRead_.size() < logCount_) {
        const std::string read =
            std::to_string(logsRead_.size()) + " of " + std::to_string(logCount_) + " logs read";
        if (logsRead_.isEmpty()) {
            status = "reading cancelled, " + read;
        } else {
            path = logsRead_.back().toStdString();
            status = path + ": reading cancelled after this log, " + read;
        }
    }
    // The first text also sets the path; later texts are appended after "; " and keep that path.
    const auto add = [&status, &path](const std::string& text, const std::string& about) {
        if (status.empty()) {
            status = text;
            path = about;
        } else {
            status += "; " + text;
        }
    };
    if (!dropped_.empty()) {
        // A path is given only when a single log is named.
        add(DroppedRecordsText(dropped_), dropped_.size() == 1 ? dropped_.front().path : "");
    }
    if (!withoutFrames_.empty()) {
        add(LogsWithoutFramesText(withoutFrames_),
            withoutFrames_.size() == 1 ? withoutFrames_.front().path : "");
    }
    if (const std::string skipped = SkippedFramesText(report.stats); !skipped.empty()) {
        add(skipped, "");
    }
    // The merge summary appears only when nothing else is reported.
    if (status.empty() && merging_) {
        status = MergedDuplicatesText(report.stats);
    }
    // status may be empty; the window decides what to do with that.
    emit Finished(outcome, status, path);
}

} // namespace tarvolin
