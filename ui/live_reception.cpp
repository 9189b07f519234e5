// File > Receive Live: a live session in the window. Records are shown as their frames arrive,
// the view follows the newest unless the user scrolled away, the chart is redrawn a few times a
// second, and the session is recorded as a log that opens later with the same results.
#include "ui/main_window.h"

#include "core/live_decoder.h"
#include "live/forward_ledger.h"
#include "live/live_session.h"
#include "ui/channel_chart.h"
#include "ui/live_status.h"
#include "ui/load_messages.h"
#include "ui/qt_helpers.h"
#include "ui/record_scroll_bar.h"
#include "ui/status_line.h"
#include "ui/when_shown.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <chrono>

namespace tarvolin {
namespace {

// The record view is refreshed at most this often, the chart (the costlier part with a full
// table) at most a few times a second.
constexpr int kLiveViewIntervalMs = 20;
constexpr int kLiveChartIntervalMs = 250;
// Frames waiting to be forwarded while the server does not take them; the rest stay in the
// recording, which forwards them when it is opened with forwarding on.
constexpr std::size_t kMaxFramesToForward = 100000;

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

QTimer* SingleShotTimer(QObject* parent, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

// The recording's path in the folder: a name already taken (a session started in the same
// minute) gets a number, so that each recording holds one session.
QString FreeRecordingPath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    QString path = dir.filePath(name);
    const QString base = QFileInfo(name).completeBaseName();
    for (int number = 2; QFileInfo::exists(path); ++number) {
        path = dir.filePath(QString("%1-%2.kss").arg(base).arg(number));
    }
    return path;
}

} // namespace

void MainWindow::ReceiveLive() {
    if (!seams_.chooseLiveSource) {
        return;
    }
    if (loading_ || liveForwarding_) {
        SetStatus(loading_ ? "logs are being read: receive live once they have been read"
                           : "frames are being forwarded: receive live once they have gone");
        return;
    }
    if (seams_.openSettings && liveSettings_.recordingFolder.isEmpty()) {
        liveSettings_ = ReadLiveSettings(*seams_.openSettings());
    }
    const std::optional<LiveSettings> chosen = seams_.chooseLiveSource(this, liveSettings_);
    if (!chosen) {
        return;
    }
    QString problem;
    const std::optional<LinkTarget> target = LiveTarget(*chosen, problem);
    if (!target) {
        seams_.showMessage(this, "Receive Live", problem, QMessageBox::Warning);
        return;
    }
    liveSettings_ = *chosen;
    if (seams_.openSettings) {
        WriteLiveSettings(*seams_.openSettings(), liveSettings_);
    }
    StartLive(*target, liveSettings_.recordingFolder);
}

void MainWindow::StartLiveWhenShown(const LinkTarget& target) {
    if (seams_.openSettings) {
        liveSettings_ = ReadLiveSettings(*seams_.openSettings());
    }
    RunWhenShown(this, [this, target] { StartLive(target, liveSettings_.recordingFolder); });
}

void MainWindow::StartLive(const LinkTarget& target, const QString& recordingFolder) {
    if (loading_ || liveForwarding_) {
        return;
    }
    StopLive(); // the new session takes the place of a running one
    if (!liveViewTimer_) {
        liveViewTimer_ = SingleShotTimer(this, kLiveViewIntervalMs);
        connect(liveViewTimer_, &QTimer::timeout, this, &MainWindow::RefreshLiveView);
        liveChartTimer_ = SingleShotTimer(this, kLiveChartIntervalMs);
        connect(liveChartTimer_, &QTimer::timeout, this, &MainWindow::RefreshLiveChart);
        liveForwardTimer_ = new QTimer(this);
        liveForwardTimer_->setInterval(seams_.liveForwardInterval);
        connect(liveForwardTimer_, &QTimer::timeout, this, &MainWindow::ForwardLiveFrames);
    }
    LiveSessionOptions options;
    options.target = target;
    const QString name = Qs(DefaultRecordingName(NowMs()));
    if (recordingFolder.isEmpty()) {
        // Not recorded: the exports are still named after the session, in the home folder.
        options.logPath = QDir::home().filePath(name).toStdString();
    } else {
        options.recordingPath = FreeRecordingPath(recordingFolder, name).toStdString();
    }
    options.decode.mergeDuplicates = mergeDuplicatesAction_->isChecked();
    liveFramesToForward_.clear();
    liveForwarded_.clear();
    liveFramesNotQueued_ = 0;
    // Forwarding may be switched on or off while the session runs.
    options.decode.receivedFrame = [this](std::span<const std::uint8_t> frame,
                                          std::int64_t receivedMs) {
        if (!forwarding_.enabled) {
            return;
        }
        if (liveFramesToForward_.size() >= kMaxFramesToForward) {
            ++liveFramesNotQueued_;
            return;
        }
        liveFramesToForward_.push_back({{frame.begin(), frame.end()}, receivedMs});
    };
    live_ = std::make_unique<LiveSession>(state_, options);
    live_->SetSinks([this] { OnLiveArrived(); },
                    [this](const LinkStatus& status) {
                        liveLinkText_ = LinkStateText(status);
                        ShowLiveStatus();
                    },
                    [this](const std::string& error) {
                        // Called by the session itself: it goes once the call returns.
                        live_.release()->deleteLater();
                        EndLive(error);
                    });
    std::string error;
    if (!live_->Start(error)) {
        live_.reset();
        SetStatus("the live reception could not start: " + error, options.recordingPath);
        return;
    }
    for (QLineEdit* box : valueBoxes_) {
        box->clear();
    }
    callSigns_.clear();
    liveRecordsShown_ = 0;
    RefreshAfterLoad();
    // The menu bar names the peer and the recording; the status line has the link's state.
    QString source = "live: " + Qs(LinkTargetText(target));
    if (!recordingFolder.isEmpty()) {
        source += " → " + QFileInfo(Qs(state_.currentLogPath)).fileName();
    }
    loadedLogsLabel_->setText(source);
    loadedLogsLabel_->setToolTip(Qs(state_.currentLogPath));
    stopLiveAction_->setEnabled(true);
    liveForwardTimer_->start();
    ShowLiveStatus();
}

bool MainWindow::StopLiveFirst(const QString& command) {
    if (!live_) {
        return true;
    }
    const QString question = "A live reception is running. Stop it and " + command + "?";
    if (seams_.askYesNo && !seams_.askYesNo(this, "Receive Live", question)) {
        return false;
    }
    StopLive();
    return true;
}

void MainWindow::StopLive() {
    if (!live_) {
        return;
    }
    live_->SetSinks({}, {}, {});
    const std::string error = live_->Stop();
    EndLive(error);
    live_.reset();
}

void MainWindow::EndLive(const std::string& error) {
    liveViewTimer_->stop();
    liveChartTimer_->stop();
    liveForwardTimer_->stop();
    stopLiveAction_->setEnabled(false);
    RefreshLiveView();
    RefreshLiveChart();
    const std::string& path = state_.currentLogPath;
    std::string status = error.empty() ? "live reception ended" : "live reception ended: " + error;
    status += ", " + std::to_string(state_.records.RecordCount()) + " records";
    const bool recorded = !state_.selectedFiles.empty();
    if (recorded) {
        status += ", recorded in " + path;
        if (!error.empty()) {
            status += " (the last frame shown may be missing from it)";
        }
        QStringList recording{Qs(path)};
        loadedLogsLabel_->setText(LoadedLogsText(recording, state_.records.RecordCount(),
                                                 loadedLogsLabel_->fontMetrics(),
                                                 loadedLogsLabel_->contentsRect().width()));
    } else {
        loadedLogsLabel_->setText(
            QString("live reception ended — %1 records").arg(state_.records.RecordCount()));
    }
    const std::size_t notForwarded =
        liveFramesToForward_.size() + liveFramesInFlight_ + liveFramesNotQueued_;
    if (notForwarded > 0) {
        status += "; " + std::to_string(notForwarded) + " frames not forwarded yet" +
                  (recorded ? ": they go when the recording is opened with forwarding on"
                            : " (not recorded)");
    }
    liveFramesToForward_.clear();
    liveFramesNotQueued_ = 0;
    SetStatus(status, path);
}

void MainWindow::OnLiveArrived() {
    // A sparse stream is shown at once; a dense one at the pace of the view's timer.
    if (!sinceLiveView_.isValid() || sinceLiveView_.elapsed() >= kLiveViewIntervalMs) {
        RefreshLiveView();
    } else if (!liveViewTimer_->isActive()) {
        liveViewTimer_->start();
    }
}

void MainWindow::RefreshLiveView() {
    sinceLiveView_.start();
    const std::int32_t count = state_.records.RecordCount();
    if (count != liveRecordsShown_) {
        // The view follows the newest record while it shows the last one and is not being
        // dragged; a user who scrolled away stays where they are.
        const bool following =
            !recordScrollBar_->isSliderDown() && recordScrollBar_->value() >= liveRecordsShown_;
        // The time span grows with the new records, ahead of the chart's next redraw.
        for (std::int32_t slot = liveRecordsShown_ + 1; slot <= count; ++slot) {
            const std::int64_t time = state_.records.Slot(slot).time;
            liveFirstTime_ = slot == 1 ? time : std::min(liveFirstTime_, time);
            liveLastTime_ = slot == 1 ? time : std::max(liveLastTime_, time);
        }
        if (count > 0) {
            ShowTimeSpan(liveFirstTime_, liveLastTime_);
        }
        if (live_) {
            if (const auto& callSigns = live_->Decoder().Stats().lastCallSigns) {
                callSigns_.assign(CallSignsText(*callSigns));
                ShowCallSigns();
            }
        }
        liveRecordsShown_ = count;
        {
            const QSignalBlocker quiet(recordScrollBar_);
            recordScrollBar_->setMaximum(std::max(count, 1));
            if (following) {
                recordScrollBar_->setValue(std::max(count, 1));
            }
        }
        ShowRecordValues();
        chart_->ShowCursorAt(recordScrollBar_->value(), false);
        if (!liveChartTimer_->isActive()) {
            liveChartTimer_->start();
        }
    }
    ShowLiveStatus();
}

void MainWindow::RefreshLiveChart() {
    const int channel = SelectedChannel();
    chart_->Draw(state_.records, channel, true);
}

void MainWindow::ShowLiveStatus() {
    // A command's message (a file written, say) stays a while before the counts come back.
    if (!live_ ||
        (sinceCommandMessage_.isValid() && sinceCommandMessage_.elapsed() < kCommandMessageMs)) {
        return;
    }
    const LiveDecoder& decoder = live_->Decoder();
    const LogStats& stats = decoder.Stats();
    LiveCounts counts;
    counts.frames = stats.framesListed + stats.framesMerged;
    counts.records = state_.records.RecordCount();
    counts.lastFrameMs = live_->LastFrameMs();
    counts.recordsDropped = stats.recordsDropped;
    counts.strayBytes = decoder.StrayBytes();
    counts.oversizedFrames = decoder.OversizedFrames();
    counts.newerRecords = counts.records - recordScrollBar_->value();
    std::string text = LiveStatusText(liveLinkText_, counts);
    if (!liveForwarded_.empty()) {
        text += "; " + liveForwarded_;
    }
    statusLine_->ShowMessage(QString::fromStdString(text));
}

void MainWindow::ForwardLiveFrames() {
    if (!forwarding_.enabled) {
        liveFramesToForward_.clear(); // switched off while the session runs
        return;
    }
    if (liveForwarding_ || liveFramesToForward_.empty()) {
        return;
    }
    // Frames go on arriving while the requests run: the batch is taken out first, and what the
    // server did not take goes back in front of the frames that came meanwhile.
    liveForwarding_ = true;
    std::vector<ReceivedFrame> batch;
    batch.swap(liveFramesToForward_);
    std::size_t notSent = 0;
    liveFramesInFlight_ = batch.size();
    liveForwarded_ = ForwardReceivedFrames(forwarding_, batch, notSent, "with the next batch");
    liveFramesInFlight_ = 0;
    sinceCommandMessage_.invalidate(); // the forwarding's own message gives way at once
    if (live_) {
        liveFramesToForward_.insert(
            liveFramesToForward_.begin(),
            std::make_move_iterator(batch.end() - static_cast<std::ptrdiff_t>(notSent)),
            std::make_move_iterator(batch.end()));
    }
    liveForwarding_ = false;
    ShowLiveStatus();
}

} // namespace tarvolin
