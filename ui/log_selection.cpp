// File > Open Kissfile: the choice of logs and the reading of them in sorted order.
#include "ui/main_window.h"

#include "core/log_loader.h"
#include "ui/qt_helpers.h"
#include "ui/when_shown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace tarvolin {

namespace {

// The busy pointer while logs are read.
class BusyPointer {
  public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

void MainWindow::OpenLogsFromDialog() {
    if (loading_) {
        return; // chosen while logs are being read: the running Open command goes on
    }
    const LogChoice choice = seams_.chooseLogs(this);
    switch (choice.kind) {
    case LogChoiceKind::Cancelled:
        return;
    case LogChoiceKind::TooMany:
        seams_.showMessage(this, "Tarvolin Telemetry Decoder",
                           QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"),
                           QMessageBox::NoIcon);
        return;
    case LogChoiceKind::Chosen:
        OpenChosenLogs(choice.paths);
        return;
    }
}

void MainWindow::OpenChosenLogs(const QStringList& paths) {
    if (loading_ || paths.isEmpty()) {
        return;
    }
    for (QLineEdit* box : valueBoxes_) {
        box->clear();
    }
    LoadSelectedLogs(paths);
}

void MainWindow::OpenLogsWhenShown(const QStringList& paths) {
    RunWhenShown(this, [this, paths] { OpenChosenLogs(paths); });
}

void MainWindow::LoadSelectedLogs(const QStringList& chosen) {
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        paths.push_back(path.toStdString());
    }
    LoadOptions options;
    options.beforeLog = [this](const std::string& path) {
        SetStatus(path, path);
        // Once between two logs, so the window repaints and shows the log being read.
        QApplication::processEvents();
        return !exitRequested_;
    };
    options.afterLog = [this](const std::string& path, const LogStats& stats) {
        AfterLog(path, stats);
    };
    loading_ = true;
    logsLoaded_.clear();
    droppedRecords_.clear();
    callSigns_.clear(); // the call signs of this load's frames only
    loadedLogsLabel_->clear();
    loadedLogsLabel_->setToolTip({});
    LoadReport report;
    {
        BusyPointer busy;
        report = OpenLogs(state_, paths, options);
    }
    loading_ = false;
    ReportLoad(report);
}

void MainWindow::AfterLog(const std::string& path, const LogStats& stats) {
    logsLoaded_.push_back(QString::fromStdString(path));
    if (stats.recordsDropped > 0) {
        droppedRecords_.push_back({path, stats.recordsDropped});
    }
    // The label is set once the log has been read: the window is not redrawn while it reads.
    if (stats.lastCallSigns) {
        callSigns_.assign(CallSignsText(*stats.lastCallSigns));
    }
    RefreshAfterLoad();
    loadedLogsLabel_->setText(LoadedLogsText(logsLoaded_, state_.records.RecordCount(),
                                             loadedLogsLabel_->fontMetrics(),
                                             loadedLogsLabel_->contentsRect().width()));
    loadedLogsLabel_->setToolTip(logsLoaded_.join('\n'));
}

void MainWindow::ReportLoad(const LoadReport& report) {
    if (report.failed) {
        SetStatus(report.failedPath + " could not be read: " + report.reason, report.failedPath);
    } else if (!droppedRecords_.empty()) {
        SetStatus(DroppedRecordsText(droppedRecords_),
                  droppedRecords_.size() == 1 ? droppedRecords_.front().path : std::string());
    }
}

} // namespace tarvolin
