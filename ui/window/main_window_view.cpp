// The window's view of the table: the record on view, the chosen channel's chart, and how the
// view follows a load of logs and a live session.
#include "ui/window/main_window.h"

#include "core/time_text.h"
#include "core/wod_decoder.h"
#include "live/live_session.h"
#include "ui/chart/chart_view.h"
#include "ui/common/qt_helpers.h"
#include "ui/forwarding/forwarding_controller.h"
#include "ui/limits/limit_violations_dialog.h"
#include "ui/limits/limits_controller.h"
#include "ui/live/live_status_bar.h"
#include "ui/live/live_view.h"
#include "ui/loading/load_job.h"
#include "ui/loading/load_messages.h"
#include "ui/loading/log_loading.h"
#include "ui/records/record_navigator.h"
#include "ui/records/record_panel.h"

#include <QLabel>

namespace tarvolin {

void MainWindow::ShowRecord() {
    ShowRecordValues();
    if (shown_.RecordCount() > 0) {
        chart_->ShowCursorAt(navigator_->Slot());
    }
}

void MainWindow::ShowRecordValues() {
    navigator_->Refresh();
    const std::int32_t count = shown_.RecordCount();
    const int slot = navigator_->Slot();
    if (count == 0 || slot > count) {
        panel_->ShowRecord(nullptr);
        panel_->ShowLevels({}, nullptr);
        chart_->ShowReceptionTime({});
        return;
    }
    const TlmRecord& record = shown_.Slot(slot);
    panel_->ShowRecord(&record);
    panel_->ShowLevels(limits_->LevelsOf(record), limits_->Current());
    chart_->ShowReceptionTime(QString::fromStdString(ReceptionTimeText(record.receivedMs)));
}

void MainWindow::SelectChannel(int channel) {
    if (channel < 0 || channel >= kChannelCount) {
        return;
    }
    panel_->ChooseChannel(channel);
    ShowRecord();
    chart_->Draw(shown_, channel, true);
}

void MainWindow::ToggleChannel(int channel) {
    if (channel < 0 || channel >= kChannelCount) {
        return;
    }
    chart_->ToggleChannel(shown_, channel);
    panel_->ChooseChannels(chart_->Channels());
    ShowRecord();
}

void MainWindow::ShowTableAnew() {
    limits_->CheckTable(shown_);
    ShowCheckedTable();
}

void MainWindow::ShowCheckedTable() {
    if (violationsDialog_) {
        violationsDialog_->ShowRuns(limits_->RunsInTimeOrder(), limits_->Current());
    }
    ShowRecord();
    // The channels chosen before stay; at first the battery current.
    chart_->Redraw(shown_, kBatteryCurrentChannel);
    panel_->ChooseChannels(chart_->Channels());
    // Once more after the chart was drawn, so that its cursor marks the record on view.
    if (navigator_->Slot() <= shown_.RecordCount()) {
        ShowRecord();
    }
    chart_->ShowTimeSpan();
}

void MainWindow::RefreshAfterLoad() {
    if (Loading()) {
        return; // the load shows each log as it has been read
    }
    shown_.SetCapacity(state_.records.Capacity());
    for (std::int32_t slot = 1; slot <= state_.records.RecordCount(); ++slot) {
        shown_.Append(state_.records.Slot(slot));
    }
    ShowTableAnew();
}

void MainWindow::ShowLoadedLogs(const QStringList& logs) {
    loadedLogs_ = logs;
    loadedLogsLabel_->setText(LoadedLogsText(logs, shown_.RecordCount(),
                                             loadedLogsLabel_->fontMetrics(),
                                             loadedLogsLabel_->contentsRect().width()));
    loadedLogsLabel_->setToolTip(logs.join('\n'));
}

void MainWindow::OnLoadStarted() {
    shown_.SetCapacity(state_.records.Capacity());
    panel_->ShowRecord(nullptr);
    loadedLogs_.clear();
    loadedLogsLabel_->clear();
    loadedLogsLabel_->setToolTip({});
    navigator_->StartAnew();
    navigator_->SetShown(false);
    EnableTableCommands(false);
    limits_->CheckTable(shown_); // each log's records are checked as they come
}

void MainWindow::OnLogShown(const LogRead& log, const QStringList& logsRead,
                            const std::string& callSigns) {
    for (const TlmRecord& record : log.newRecords) {
        shown_.Append(record);
    }
    chart_->ShowCallSigns(callSigns);
    limits_->CheckAddedRecords(shown_);
    ShowCheckedTable();
    ShowLoadedLogs(logsRead);
}

void MainWindow::OnLoadFinished(const LoadOutcome& outcome, const std::string& loadStatus,
                                const std::string& statusPath) {
    // The load's report counts the runs of values beyond the limits.
    std::string status = loadStatus;
    if (limits_->Current() != nullptr) {
        status += (status.empty() ? "" : "; ") + std::string("limits: ") + limits_->CountText();
    }
    navigator_->SetShown(true);
    EnableTableCommands(true);
    if (outcome.framesCollected && forwarding_->Enabled()) {
        // The load has ended once its frames have gone, or could not go.
        connect(forwarding_, &ForwardingController::LoadForwarded, this, &MainWindow::LoadFinished,
                Qt::SingleShotConnection);
        forwarding_->ForwardLoad(std::move(*outcome.framesToForward), status, statusPath);
        return;
    }
    if (!status.empty()) {
        SetStatus(status, statusPath);
    }
    emit LoadFinished();
}

void MainWindow::OnLiveStarted(const QString& source, const QString& recordingPath) {
    shown_.SetCapacity(state_.records.Capacity());
    panel_->ShowRecord(nullptr);
    chart_->ShowCallSigns({});
    ShowTableAnew();
    // The menu bar names the peer and the recording; the status fields have the link's state.
    loadedLogs_.clear();
    loadedLogsLabel_->setText(source);
    loadedLogsLabel_->setToolTip(recordingPath);
    liveStatusBar_->show();
    SetStatus("live reception started");
}

void MainWindow::OnLiveRecords() {
    const std::int32_t before = shown_.RecordCount();
    const std::int32_t count = state_.records.RecordCount();
    if (count == before) {
        return;
    }
    for (std::int32_t slot = before + 1; slot <= count; ++slot) {
        shown_.Append(state_.records.Slot(slot));
    }
    // The time span grows with the new records, ahead of the chart's next redraw.
    chart_->GrowTimeSpan(shown_, before + 1);
    if (const LiveSession* session = live_->Session()) {
        if (const auto& callSigns = session->Decoder().Stats().lastCallSigns) {
            chart_->ShowCallSigns(std::string(CallSignsText(*callSigns)));
        }
    }
    limits_->CheckNewRecords(shown_);
    if (violationsDialog_) {
        violationsDialog_->ShowRuns(limits_->RunsInTimeOrder(), limits_->Current());
    }
    navigator_->Grow(before);
    ShowRecordValues();
    chart_->ShowCursorAt(navigator_->Slot(), false);
}

void MainWindow::OnLiveEnded(const std::string& status, const std::string& recordingPath,
                             bool recorded) {
    if (recorded) {
        ShowLoadedLogs({Qs(recordingPath)});
    } else {
        loadedLogs_.clear();
        loadedLogsLabel_->setText(
            QString("live reception ended — %1 records").arg(shown_.RecordCount()));
    }
    liveStatusBar_->hide();
    SetStatus(status, recordingPath);
}

void MainWindow::OnLimitsChanged() {
    chart_->SetLimits(limits_->Current());
    if (violationsDialog_) {
        violationsDialog_->ShowRuns(limits_->RunsInTimeOrder(), limits_->Current());
    }
    if (shown_.RecordCount() > 0) {
        chart_->Redraw(shown_, panel_->ChosenChannel());
        ShowRecord();
    }
}

void MainWindow::ShowLimitViolations() {
    if (!violationsDialog_) {
        violationsDialog_ = new LimitViolationsDialog(this);
        violationsDialog_->setAttribute(Qt::WA_DeleteOnClose);
        // A run chosen: its channel charted and zoomed to, its first record on view.
        connect(violationsDialog_, &LimitViolationsDialog::RunChosen, this,
                [this](const LimitRun& run) {
                    if (run.lastRecord > shown_.RecordCount()) {
                        return; // a list of a table since replaced
                    }
                    panel_->ChooseChannel(run.channel);
                    chart_->ShowRecords(shown_, run.channel, run.firstRecord, run.lastRecord);
                    panel_->ChooseChannels(chart_->Channels());
                    navigator_->SetSlot(run.firstRecord);
                    ShowRecord();
                });
    }
    violationsDialog_->ShowRuns(limits_->RunsInTimeOrder(), limits_->Current());
    violationsDialog_->show();
    violationsDialog_->raise();
    violationsDialog_->activateWindow();
}

} // namespace tarvolin
