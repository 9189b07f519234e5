// The window's part in the mission's archive: File > Open Archive shows a range of it as a load
// of logs is shown, File > Add Logs to Archive reports in the status line.
#include "ui/window/main_window.h"

#include "archive/archive_store.h"
#include "ui/archive/archive_controller.h"
#include "ui/chart/chart_view.h"
#include "ui/common/anchored_placement.h"
#include "ui/common/load_progress.h"
#include "ui/live/live_view.h"
#include "ui/loading/log_loading.h"
#include "ui/records/record_navigator.h"
#include "ui/records/record_panel.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

namespace tarvolin {

void MainWindow::BuildArchive(QWidget* client) {
    archive_ = new ArchiveController(state_, seams_, client);
    // In the place of the log loading's progress: only one of them runs at a time.
    LoadProgress* progress = archive_->Progress();
    progress->setGeometry(loading_->Progress()->geometry());
    placement_->Add(progress, Anchor::Right | Anchor::Bottom);
    const auto say = [this](const std::string& text, const std::string& path) {
        SetStatus(text, path);
    };
    connect(archive_->OpenAction(), &QAction::triggered, this, &MainWindow::OpenArchiveFromDialog);
    connect(archive_, &ArchiveController::Message, this, say);
    connect(archive_, &ArchiveController::LoadStarted, this, &MainWindow::OnArchiveLoadStarted);
    connect(archive_, &ArchiveController::Loaded, this, &MainWindow::OnArchiveLoaded);
    // While logs are added, the table's loads wait and the progress stands where the navigation
    // is.
    connect(archive_, &ArchiveController::ImportStarted, this, [this] {
        navigator_->SetShown(false);
        EnableTableCommands(false);
    });
    connect(archive_, &ArchiveController::ImportFinished, this, [this](const std::string& text) {
        navigator_->SetShown(true);
        EnableTableCommands(true);
        SetStatus(text);
        emit LoadFinished();
    });
}

void MainWindow::OpenArchiveFromDialog() {
    if (Loading() || archive_->Running()) {
        return;
    }
    const std::optional<ArchiveChoice> choice = archive_->ChooseRange();
    if (!choice || !live_->StopFirst("open the archive")) {
        return;
    }
    archive_->Open(*choice);
}

// The table on view stays until the range has been read whole: a range that cannot be read, or
// a cancel, changes nothing.
void MainWindow::OnArchiveLoadStarted() {
    navigator_->SetShown(false);
    EnableTableCommands(false);
}

void MainWindow::OnArchiveLoaded(const ArchiveLoadOutcome& outcome, const std::string& status,
                                 const std::string& statusPath) {
    if (!outcome.shown) {
        navigator_->SetShown(true);
        EnableTableCommands(true);
        SetStatus(status, statusPath);
        emit LoadFinished();
        return;
    }
    archiveShown_ = true;
    chart_->ShowCallSigns({});
    navigator_->StartAnew();
    shown_.SetCapacity(state_.records.Capacity());
    for (std::int32_t slot = 1; slot <= state_.records.RecordCount(); ++slot) {
        shown_.Append(state_.records.Slot(slot));
    }
    ShowTableAnew();
    navigator_->SetShown(true);
    EnableTableCommands(true);
    loadedLogs_.clear();
    // A file by its name, as logs are named there; a server by its address.
    const QString name = QString::fromStdString(outcome.name);
    const bool server = IsServerLocation(outcome.name);
    loadedLogsLabel_->setText(QString("%1 — %2 records")
                                  .arg(server ? name : QFileInfo(name).fileName())
                                  .arg(shown_.RecordCount()));
    loadedLogsLabel_->setToolTip(QString::fromStdString(outcome.name));
    SetStatus(status, statusPath);
    emit LoadFinished();
}

} // namespace tarvolin
