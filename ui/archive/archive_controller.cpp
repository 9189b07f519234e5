/*
 * Runs the archive jobs from the window. Open starts an ArchiveLoadJob for a chosen range, while
 * AddLogs leads the user through the archive and log dialogs and then starts an ArchiveImportJob.
 * Both jobs share one LoadProgress widget, and each entry point returns early while Running() is
 * true. Dialogs and settings come through the UiSeams callbacks, and results leave as the Loaded,
 * ImportFinished and Message signals. location_ holds the archive of the latest job so that the
 * finish handlers and messages can name it.
 */
#include "ui/archive/archive_controller.h"

#include "archive/archive_store.h"
#include "archive/log_import.h"
#include "ui/common/load_progress.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

namespace tarvolin {
namespace {

// Gives zero for anything that is not a regular file, missing paths included, so such paths add
// nothing to the progress total.
std::uint64_t FileSize(const QString& path) {
    const QFileInfo file(path);
    return file.isFile() ? static_cast<std::uint64_t>(file.size()) : 0;
}

} // namespace

// Every child is parented to this controller or to client, so Qt deletes them along with it.
ArchiveController::ArchiveController(ProgramState& state, const UiSeams& seams, QWidget* client)
    : QObject(client), state_(state), seams_(seams), client_(client),
      loadJob_(new ArchiveLoadJob(state, this)), importJob_(new ArchiveImportJob(this)),
      progress_(new LoadProgress(client)), openAction_(new QAction("Open &Archive…", this)),
      addLogsAction_(new QAction("A&dd Logs to Archive…", this)) {
    openAction_->setObjectName("openArchiveAction");
    openAction_->setToolTip("Load a range of the mission's archive into the table");
    addLogsAction_->setObjectName("addLogsToArchiveAction");
    progress_->setObjectName("archiveProgress");
    progress_->hide();
    // A cancel request goes to both jobs.
    connect(progress_, &LoadProgress::CancelRequested, loadJob_, &ArchiveLoadJob::Cancel);
    connect(progress_, &LoadProgress::CancelRequested, importJob_, &ArchiveImportJob::Cancel);
    // Restarts the bar with the range length in seconds as its total, replacing the zero total
    // that Open sets.
    connect(loadJob_, &ArchiveLoadJob::RangeKnown, progress_,
            [this](std::uint64_t seconds) { progress_->Start(seconds, 1); });
    connect(loadJob_, &ArchiveLoadJob::Progressed, progress_, &LoadProgress::ShowLogBytes);
    connect(loadJob_, &ArchiveLoadJob::Finished, this, &ArchiveController::OnLoadFinished);
    connect(importJob_, &ArchiveImportJob::LogStarted, this,
            &ArchiveController::OnImportLogStarted);
    connect(importJob_, &ArchiveImportJob::Progressed, progress_, &LoadProgress::ShowLogBytes);
    connect(importJob_, &ArchiveImportJob::Finished, this, &ArchiveController::OnImportFinished);
    connect(addLogsAction_, &QAction::triggered, this, &ArchiveController::AddLogs);
}

void ArchiveController::Remember(const ArchiveChoice& choice) {
    // Without an openSettings seam the choice is not stored.
    if (seams_.openSettings) {
        WriteArchiveChoice(*seams_.openSettings(), choice);
    }
}

std::optional<ArchiveChoice> ArchiveController::ChooseRange() {
    if (Running() || !seams_.chooseArchive) {
        return std::nullopt;
    }
    // The dialog is pre-filled from the saved choice, or from a default ArchiveChoice without
    // settings; a chosen range is saved before it is returned, and an empty result comes back
    // unchanged.
    const ArchiveChoice current =
        seams_.openSettings ? ReadArchiveChoice(*seams_.openSettings()) : ArchiveChoice{};
    auto choice = seams_.chooseArchive(client_->window(), current, ArchivePurpose::Open);
    if (choice) {
        Remember(*choice);
    }
    return choice;
}

bool ArchiveController::Open(const ArchiveChoice& choice) {
    // Returns false, with nothing started, while a job runs or when the location is empty.
    if (Running() || choice.location.isEmpty()) {
        return false;
    }
    location_ = choice.location.toStdString();
    // The state is the job's from here; a range may bring as many records as the limit.
    loadJob_->Start(choice, seams_.archiveRecordLimit);
    // The busy cursor set here is undone in OnLoadFinished, or in Abort if the load is still
    // running then.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    emit LoadStarted();
    progress_->Start(0, 1);
    progress_->show();
    emit Message("reading " + LocationForMessages(location_) + "…", {});
    return true;
}

void ArchiveController::OnLoadFinished(const ArchiveLoadOutcome& outcome) {
    QApplication::restoreOverrideCursor();
    progress_->hide();
    // When IsServerLocation holds, Loaded gets an empty path instead of location_.
    const std::string path = IsServerLocation(location_) ? std::string{} : location_;
    emit Loaded(outcome, ArchiveLoadText(outcome, seams_.archiveRecordLimit), path);
}

void ArchiveController::AddLogs() {
    if (Running() || !seams_.chooseArchive) {
        return;
    }
    const ArchiveChoice current =
        seams_.openSettings ? ReadArchiveChoice(*seams_.openSettings()) : ArchiveChoice{};
    const auto choice = seams_.chooseArchive(client_->window(), current, ArchivePurpose::AddLogs);
    if (!choice) {
        return;
    }
    std::string station;
    // An empty station passes on empty; any other must pass ArchiveStationCall, whose result
    // rather than the typed text is used, or AddLogs stops with a message before anything is
    // saved.
    if (!choice->station.isEmpty()) {
        const auto call = ArchiveStationCall(choice->station.toStdString());
        if (!call) {
            emit Message("the station needs a call sign of 1 to 20 letters, digits, \"-\" and "
                         "\"/\", not \"" +
                             choice->station.toStdString() + "\"",
                         {});
            return;
        }
        station = *call;
    }
    // The archive choice is kept even if the log dialog that follows yields nothing.
    Remember(*choice);
    const LogChoice logs = seams_.chooseLogs(client_->window());
    if (logs.kind != LogChoiceKind::Chosen || logs.paths.isEmpty()) {
        return;
    }
    std::vector<std::string> paths;
    std::uint64_t totalBytes = 0;
    for (const QString& path : logs.paths) {
        // The job gets absolute paths, while the sizes for the progress total are read from the
        // paths as chosen.
        paths.push_back(QFileInfo(path).absoluteFilePath().toStdString());
        totalBytes += FileSize(path);
    }
    location_ = choice->location.toStdString();
    // Reset so that the first OnImportLogStarted of this import counts from zero.
    bytesBeforeLog_ = 0;
    logBytes_ = 0;
    importJob_->Start(location_, station, std::move(paths));
    emit ImportStarted();
    progress_->Start(totalBytes, static_cast<int>(logs.paths.size()));
    progress_->show();
    emit Message("adding " + std::to_string(logs.paths.size()) + " logs to " +
                     LocationForMessages(location_) + "…",
                 {});
}

void ArchiveController::OnImportLogStarted(const QString& path, int number) {
    // Adds the previous log's size before taking the new one, so logs of 100 and 250 bytes start
    // at offsets 0 and then 100.
    bytesBeforeLog_ += logBytes_;
    logBytes_ = FileSize(path);
    progress_->StartLog(number, bytesBeforeLog_);
}

void ArchiveController::OnImportFinished(const ArchiveImportOutcome& outcome) {
    // Only the bar is hidden here, because AddLogs never set the busy cursor.
    progress_->hide();
    emit ImportFinished(ArchiveImportText(outcome));
}

void ArchiveController::Abort() {
    // Read before the aborts, so that the cursor is restored only when Open set it for a load that
    // is still running.
    const bool loading = loadJob_->Running();
    loadJob_->Abort();
    importJob_->Abort();
    if (loading) {
        QApplication::restoreOverrideCursor();
    }
}

} // namespace tarvolin
