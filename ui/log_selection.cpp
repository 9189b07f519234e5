// File > Open Kissfile: the choice of logs and the reading of them in sorted order, with the
// progress of a load and its report.
#include "ui/main_window.h"

#include "core/log_loader.h"
#include "ui/load_progress.h"
#include "ui/qt_helpers.h"
#include "ui/record_scroll_bar.h"
#include "ui/status_line.h"
#include "ui/when_shown.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <span>
#include <utility>

namespace tarvolin {

namespace {

// While a log is read the window handles its events this often, so it repaints and takes a
// click on Cancel; more often would slow the reading of a fast disk down.
constexpr qint64 kEventIntervalMs = 40;

// The pointer while logs are read: busy, but the window still takes clicks.
class BusyPointer {
  public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

std::uint64_t FileSize(const QString& path) {
    const QFileInfo file(path);
    return file.isFile() ? static_cast<std::uint64_t>(file.size()) : 0;
}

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
    if (liveForwarding_) {
        SetStatus("frames are being forwarded: open the logs once they have gone");
        return;
    }
    if (!StopLiveFirst("open the chosen logs")) {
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
    std::uint64_t totalBytes = 0;
    for (const QString& path : chosen) {
        paths.push_back(path.toStdString());
        totalBytes += FileSize(path);
    }
    LoadOptions options;
    loadMerges_ = mergeDuplicatesAction_->isChecked();
    options.mergeDuplicates = loadMerges_;
    options.beforeLog = [this](const std::string& path) { return BeforeLog(path); };
    options.afterLog = [this](const std::string& path, const LogStats& stats) {
        AfterLog(path, stats);
    };
    options.progress = [this](std::uint64_t bytesDone, std::uint64_t) {
        return LogProgress(bytesDone);
    };
    // Only while forwarding is on are the frames kept: they cost memory.
    const ForwardingSettings forwarding = forwarding_;
    framesToForward_.clear();
    if (forwarding.enabled) {
        options.receivedFrame = [this](std::span<const std::uint8_t> frame,
                                       std::int64_t receivedMs) {
            framesToForward_.push_back({{frame.begin(), frame.end()}, receivedMs});
        };
    }
    loading_ = true;
    cancelRequested_ = false;
    logCount_ = static_cast<int>(paths.size());
    logsLoaded_.clear();
    bytesBeforeLog_ = 0;
    logBytes_ = 0;
    droppedRecords_.clear();
    callSigns_.clear(); // the call signs of this load's frames only
    loadedLogsLabel_->clear();
    loadedLogsLabel_->setToolTip({});
    const bool scrollBarFocused = recordScrollBar_->hasFocus();
    recordCounter_->hide();
    recordScrollBar_->hide();
    loadProgress_->show();
    loadProgress_->Start(totalBytes, logCount_);
    LoadReport report;
    std::string forwarded;
    {
        BusyPointer busy;
        report = OpenLogs(state_, paths, options);
        readingLog_ = false;
        // Open and drop still wait while the frames are sent.
        if (forwarding.enabled && !exitRequested_) {
            std::size_t notSent = 0;
            forwarded =
                ForwardReceivedFrames(forwarding, framesToForward_, notSent, "with the next load");
        }
        framesToForward_ = {};
    }
    loading_ = false;
    if (exitRequested_) {
        return;
    }
    loadProgress_->hide();
    recordCounter_->show();
    recordScrollBar_->show();
    if (scrollBarFocused) {
        recordScrollBar_->setFocus();
    }
    ReportLoad(report, forwarded);
    RunHeldCommands();
}

bool MainWindow::BeforeLog(const std::string& path) {
    bytesBeforeLog_ += logBytes_;
    logBytes_ = FileSize(QString::fromStdString(path));
    loadProgress_->StartLog(static_cast<int>(logsLoaded_.size()) + 1, bytesBeforeLog_);
    SetStatus(path, path);
    // Between two logs the window handles all its events, so it shows the log about to be read.
    QApplication::processEvents();
    sinceEvents_.start();
    readingLog_ = !exitRequested_ && !cancelRequested_;
    return readingLog_;
}

bool MainWindow::LogProgress(std::uint64_t bytesDone) {
    loadProgress_->ShowLogBytes(bytesDone);
    if (sinceEvents_.elapsed() >= kEventIntervalMs) {
        QApplication::processEvents();
        sinceEvents_.start();
    }
    return !exitRequested_;
}

void MainWindow::AfterLog(const std::string& path, const LogStats& stats) {
    readingLog_ = false;
    logsLoaded_.push_back(QString::fromStdString(path));
    if (stats.recordsDropped > 0) {
        droppedRecords_.push_back({path, stats.recordsDropped});
    }
    // The label is set once the log has been read: the call signs change frame by frame.
    if (stats.lastCallSigns) {
        callSigns_.assign(CallSignsText(*stats.lastCallSigns));
    }
    RefreshAfterLoad();
    loadedLogsLabel_->setText(LoadedLogsText(logsLoaded_, state_.records.RecordCount(),
                                             loadedLogsLabel_->fontMetrics(),
                                             loadedLogsLabel_->contentsRect().width()));
    loadedLogsLabel_->setToolTip(logsLoaded_.join('\n'));
    RunHeldCommands();
}

void MainWindow::ReportLoad(const LoadReport& report, const std::string& forwarded) {
    std::string status;
    std::string path;
    if (report.failed) {
        status = report.failedPath + " could not be read: " + report.reason;
        path = report.failedPath;
    } else if (cancelRequested_ && logsLoaded_.size() < logCount_) {
        const std::string read =
            std::to_string(logsLoaded_.size()) + " of " + std::to_string(logCount_) + " logs read";
        if (logsLoaded_.isEmpty()) {
            status = "reading cancelled, " + read;
        } else {
            path = logsLoaded_.back().toStdString();
            status = path + ": reading cancelled after this log, " + read;
        }
    }
    if (!droppedRecords_.empty()) {
        const std::string dropped = DroppedRecordsText(droppedRecords_);
        if (status.empty()) {
            status = dropped;
            path = droppedRecords_.size() == 1 ? droppedRecords_.front().path : std::string();
        } else {
            status += "; " + dropped;
        }
    }
    if (status.empty() && loadMerges_) {
        status = MergedDuplicatesText(report.stats);
    }
    if (!forwarded.empty()) {
        status += (status.empty() ? "" : "; ") + forwarded;
    }
    if (!status.empty()) {
        SetStatus(status, path);
    }
}

bool MainWindow::HoldWhileReading(Command command) {
    if (!readingLog_) {
        return false;
    }
    if (std::find(heldCommands_.begin(), heldCommands_.end(), command) == heldCommands_.end()) {
        heldCommands_.push_back(command);
    }
    return true;
}

void MainWindow::RunHeldCommands() {
    const std::vector<Command> commands = std::exchange(heldCommands_, {});
    if (exitRequested_) {
        return;
    }
    for (const Command command : commands) {
        (this->*command)();
    }
}

} // namespace tarvolin
