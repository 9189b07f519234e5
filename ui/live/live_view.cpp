/*
 * Runs at most one live session for the window through a LiveService and reports it only by
 * signals. Choose asks for the source and stores the settings. Start names or creates the
 * recording, can start a background archive importer fed by the decoder's data-frame hook, and
 * wires the session's three sinks. Stop, or the session's own error sink, leads to End, which
 * reports, removes an empty recording and finishes the archive. A single-shot view timer and a
 * slower chart timer throttle arrivals, and ShowStatus gathers the counts for the status fields.
 */
#include "ui/live/live_view.h"

#include "core/live_decoder.h"
#include "platform/clock.h"
#include "ui/common/qt_helpers.h"
#include "ui/live/live_status.h"
#if TARVOLIN_WINDOW_ARCHIVE
#include "archive/background_importer.h"
#include "archive/log_import.h"
#include "ui/settings/archive_choice.h"
#endif

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace tarvolin {
namespace {

// The record view is refreshed at most this often, the chart (the costlier part with a full
// table) at most a few times a second.
constexpr int kViewIntervalMs = 20;
constexpr int kChartIntervalMs = 250;

// Callers start these timers only while inactive, so a burst of arrivals cannot keep pushing the
// timeout back.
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
    // Example: with "x.kss" taken the path becomes "x-2.kss", then "x-3.kss"; the numbered name
    // always gets the .kss suffix.
    for (int number = 2; QFileInfo::exists(path); ++number) {
        path = dir.filePath(QString("%1-%2.kss").arg(base).arg(number));
    }
    return path;
}

} // namespace

// The receive action is only created and named here, not connected; the stop action starts
// disabled and is enabled only while a session runs.
LiveView::LiveView(ProgramState& state, const UiSeams& seams, QWidget* window)
    : QObject(window), state_(state), seams_(seams), window_(window),
      viewTimer_(SingleShotTimer(this, kViewIntervalMs)),
      chartTimer_(SingleShotTimer(this, kChartIntervalMs)),
      receiveAction_(new QAction("Receive &Live…", this)),
      stopAction_(new QAction("S&top Live Reception", this)) {
    connect(viewTimer_, &QTimer::timeout, this, &LiveView::Refresh);
    connect(chartTimer_, &QTimer::timeout, this, &LiveView::ChartDue);
    receiveAction_->setObjectName("receiveLiveAction");
    stopAction_->setObjectName("stopLiveAction");
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, &LiveView::Stop);
}

LiveView::~LiveView() {
    Stop();
}

const LiveSession* LiveView::Session() const {
    return service_ ? &service_->Session() : nullptr;
}

QString LiveView::RememberedRecordingFolder() {
    // The store is read at most once per view; without openSettings the LiveSettings defaults
    // stay.
    if (seams_.openSettings && !settingsRead_) {
        settings_ = ReadLiveSettings(*seams_.openSettings());
        settingsRead_ = true;
    }
    return settings_.recordingFolder;
}

std::optional<LiveView::Source> LiveView::Choose() {
    if (!seams_.chooseLiveSource) {
        return std::nullopt;
    }
    RememberedRecordingFolder();
#if TARVOLIN_WINDOW_ARCHIVE
    // The archive last opened or added to, until one of the live session's own is named.
    if (settings_.archive.isEmpty() && seams_.openSettings) {
        // Filled only while empty, so an archive stored earlier with the live settings wins over
        // the archive choice.
        settings_.archive = ReadArchiveChoice(*seams_.openSettings()).location;
    }
#endif
    const std::optional<LiveSettings> chosen = seams_.chooseLiveSource(window_, settings_);
    if (!chosen) {
        return std::nullopt;
    }
    QString problem;
    const std::optional<LinkTarget> target = LiveTarget(*chosen, problem);
    if (!target) {
        seams_.showMessage(window_, "Receive Live", problem, QMessageBox::Warning);
        return std::nullopt;
    }
    // Stored and written only after LiveTarget accepts them, so a rejected choice leaves the
    // previous settings for the next dialog.
    settings_ = *chosen;
    if (seams_.openSettings) {
        WriteLiveSettings(*seams_.openSettings(), settings_);
    }
    return Source{*target, settings_.recordingFolder};
}

bool LiveView::Start(const Source& source, bool mergeDuplicates, FrameForwarder* forwarder) {
    Stop(); // the new session takes the place of a running one
    LiveSessionOptions options;
    options.target = source.target;
    const QString name = Qs(DefaultRecordingName(NowMs()));
    if (source.recordingFolder.isEmpty()) {
        // Not recorded: the exports are still named after the session, in the home folder.
        options.logPath = QDir::home().filePath(name).toStdString();
    } else {
        const QString recording = FreeRecordingPath(source.recordingFolder, name);
        options.recordingPath = recording.toStdString();
        // Only a file this start creates may be removed again, never one that was there.
        createdRecording_ = QFileInfo::exists(recording) ? QString() : recording;
    }
    options.decode.mergeDuplicates = mergeDuplicates;
    // Must come before the service is built: it installs options.decode.dataFrame, which the
    // service receives with the options. The archive's source is the recording path, or the home
    // path when nothing is recorded.
    StartArchive(options, options.recordingPath.empty() ? options.logPath : options.recordingPath);
    service_ = std::make_unique<LiveService>(state_, options);
    service_->SetBatchInterval(seams_.liveForwardInterval);
    service_->SetForwarder(forwarder);
    service_->Session().SetSinks([this] { OnArrived(); },
                                 [this](const LinkStatus& status) {
                                     linkText_ = LinkStateText(status);
                                     ShowStatus();
                                 },
                                 [this](const std::string& error) {
                                     // Called by the session itself: it goes once the call
                                     // returns.
                                     LiveService* ended = service_.release();
                                     ended->Stop();
                                     ended->deleteLater();
                                     End(error, *ended);
                                 });
    std::string error;
    // On failure the archive is finished and an empty recording this start created is removed; no
    // Started is emitted.
    if (!service_->Start(error)) {
        service_.reset();
        FinishArchive();
        RemoveEmptyRecording();
        emit Status(QString::fromStdString("the live reception could not start: " + error));
        return false;
    }
    // Reset per session; an invalid sinceView_ makes the first arrival refresh at once.
    forwardingText_.clear();
    sinceView_.invalidate();
    recordsAnnounced_ = 0;
    QString sourceText = "live: " + Qs(LinkTargetText(source.target));
    if (!source.recordingFolder.isEmpty()) {
        sourceText += " → " + QFileInfo(Qs(state_.currentLogPath)).fileName();
    }
    stopAction_->setEnabled(true);
    emit Started(sourceText, Qs(state_.currentLogPath));
    // What opening the recording did (a symbolic link followed) stays a while before the counts.
    std::string notes;
    for (const std::string& note : service_->Session().RecordingNotes()) {
        notes += (notes.empty() ? "" : "; ") + note;
    }
    ShowStatus();
    if (!notes.empty()) {
        emit Status(Qs(notes));
    }
    return true;
}

bool LiveView::StopFirst(const QString& command) {
    if (!service_) {
        return true;
    }
    const QString question = "A live reception is running. Stop it and " + command + "?";
    if (seams_.askYesNo && !seams_.askYesNo(window_, "Receive Live", question)) {
        return false;
    }
    Stop();
    return true;
}

void LiveView::Stop() {
    if (!service_) {
        return;
    }
    // The sinks are cleared first so that no sink, above all the error sink with its own End, runs
    // during or after this Stop; End is then called once, here.
    service_->Session().SetSinks({}, {}, {});
    const std::string error = service_->Stop();
    End(error, *service_);
    // Reset only after End, which reads the service's count of frames not forwarded.
    service_.reset();
}

void LiveView::End(const std::string& error, const LiveService& service) {
    viewTimer_->stop();
    chartTimer_->stop();
    stopAction_->setEnabled(false);
    // Emitted directly so the final table and chart show without the stopped timers.
    emit RecordsArrived();
    emit ChartDue();
    const std::string& path = state_.currentLogPath;
    // Example: no error, 120 records, recording kept, 3 frames unforwarded gives "live reception
    // ended, 120 records, recorded in <path>; 3 frames not forwarded yet: they go when the
    // recording is opened with forwarding on", then the archive's part.
    std::string status = error.empty() ? "live reception ended" : "live reception ended: " + error;
    status += ", " + std::to_string(state_.records.RecordCount()) + " records";
    // Tried before the recorded check: a removed file clears selectedFiles, so the report says
    // "nothing recorded" instead of "recorded in".
    const bool removed = RemoveEmptyRecording();
    if (removed) {
        state_.selectedFiles.clear(); // nothing to open again
        status += ", nothing recorded";
    }
    const bool recorded = !state_.selectedFiles.empty();
    if (recorded) {
        status += ", recorded in " + path;
    }
    const std::size_t notForwarded = service.FramesNotForwarded();
    if (notForwarded > 0) {
        status += "; " + std::to_string(notForwarded) + " frames not forwarded yet" +
                  (recorded ? ": they go when the recording is opened with forwarding on"
                            : " (not recorded)");
    }
    status += FinishArchive();
    emit Ended(status, path, recorded);
}

#if TARVOLIN_WINDOW_ARCHIVE
void LiveView::StartArchive(LiveSessionOptions& options, const std::string& source) {
    RememberedRecordingFolder(); // the settings, read
    // Without both the flag and an archive name nothing is archived and the dataFrame hook stays
    // unset.
    if (!settings_.toArchive || settings_.archive.isEmpty()) {
        return;
    }
    BackgroundImporter::Options importOptions;
    if (seams_.openSettings) {
        const QString station = ReadArchiveChoice(*seams_.openSettings()).station;
        importOptions.station = ArchiveStationCall(station.toStdString()).value_or(std::string{});
    }
    importOptions.source = source;
    importOptions.importedMs = NowMs();
    archive_ = std::make_unique<BackgroundImporter>(settings_.archive.toStdString(),
                                                    std::move(importOptions));
    archiveErrorSaid_ = false;
    // The hook holds the raw importer pointer; each caller of FinishArchive has stopped, or never
    // started, the service before the importer is reset. Frames that ArchiveFrameOf turns down are
    // skipped.
    options.decode.dataFrame = [importer = archive_.get()](std::span<const std::uint8_t> content,
                                                           const FrameBuffer& buffer,
                                                           std::optional<std::int64_t> receivedMs) {
        if (auto frame = ArchiveFrameOf(content, buffer, receivedMs)) {
            importer->Add(std::move(*frame));
        }
    };
}

std::string LiveView::FinishArchive() {
    if (!archive_) {
        return {};
    }
    archive_->Finish();
    std::string text = "; " + ImportCountsText(archive_->Counts());
    // An importer error is reported in place of the left-out count, never both.
    if (const std::string error = archive_->Error(); !error.empty()) {
        text += "; " + error + ": the recording holds the frames not added";
    } else if (const std::uint64_t leftOut = archive_->FramesLeftOut(); leftOut > 0) {
        text += "; " + std::to_string(leftOut) +
                " frames not added to the archive while it took none: the recording holds them";
    }
    archive_.reset();
    return text;
}
#else
// Without archive support nothing is archived and the report gains no archive part.
void LiveView::StartArchive(LiveSessionOptions& /*options*/, const std::string& /*source*/) {}

std::string LiveView::FinishArchive() {
    return {};
}
#endif

bool LiveView::RemoveEmptyRecording() {
    // exchange empties createdRecording_ on every call, so a file is considered at most once. It
    // is removed only while it is still a regular file of size zero; a failed remove returns
    // false.
    const QString path = std::exchange(createdRecording_, {});
    const QFileInfo recording(path);
    return !path.isEmpty() && recording.isFile() && recording.size() == 0 && QFile::remove(path);
}

void LiveView::SetForwarder(FrameForwarder* forwarder) {
    if (service_) {
        service_->SetForwarder(forwarder);
    }
}

void LiveView::SetNewerRecords(std::function<std::int32_t()> newerRecords) {
    newerRecords_ = std::move(newerRecords);
}

void LiveView::SetForwardingText(std::string text) {
    forwardingText_ = std::move(text);
    ShowStatus();
}

void LiveView::OnArrived() {
    // A sparse stream is shown at once; a dense one at the pace of the view's timer.
    if (!sinceView_.isValid() || sinceView_.elapsed() >= kViewIntervalMs) {
        Refresh();
    } else if (!viewTimer_->isActive()) {
        viewTimer_->start();
    }
}

void LiveView::Refresh() {
    sinceView_.start();
#if TARVOLIN_WINDOW_ARCHIVE
    if (archive_ && !archiveErrorSaid_) {
        if (const std::string error = archive_->Error(); !error.empty()) {
            archiveErrorSaid_ = true;
            emit Status(Qs(error + ": the frames are not added to the archive, the recording "
                                   "holds them"));
        }
    }
#endif
    // Only a changed count announces records and arms the chart timer; the status is refreshed
    // either way, so link and forwarding changes still show.
    if (state_.records.RecordCount() != recordsAnnounced_) {
        recordsAnnounced_ = state_.records.RecordCount();
        emit RecordsArrived();
        if (!chartTimer_->isActive()) {
            chartTimer_->start();
        }
    }
    ShowStatus();
}

void LiveView::ShowStatus() {
    if (!service_) {
        return;
    }
    const LiveDecoder& decoder = service_->Session().Decoder();
    const LogStats& stats = decoder.Stats();
    LiveCounts counts;
    // Listed and merged frames both count, so merging duplicates does not lower the frame count.
    counts.frames = stats.framesListed + stats.framesMerged;
    counts.records = state_.records.RecordCount();
    counts.lastFrameMs = service_->Session().LastFrameMs();
    counts.recordsDropped = stats.recordsDropped;
    counts.strayBytes = decoder.StrayBytes();
    counts.oversizedFrames = decoder.OversizedFrames();
    counts.newerRecords = newerRecords_ ? newerRecords_() : 0;
    counts.framesToForward = service_->FramesNotForwarded();
    emit Fields(LiveStatusFieldTexts(linkText_, counts, forwardingText_));
}

} // namespace tarvolin
