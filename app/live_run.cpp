#include "app/live_run.h"

#include "app/tool_archive.h"
#include "app/tool_forwarding.h"
#include "export/csv_export.h"
#include "export/json_lines.h"
#include "live/forward_report_text.h"
#include "live/live_service.h"
#include "platform/clock.h"
#include "platform/decimal_separator.h"
#include "platform/stop_signals.h"
#include "platform/utf8_path.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace tarvolin {
namespace {

enum class Printed { Done, Failed, Stopped };

// Whether fd takes bytes before a stop signal comes: false once one waits to be taken, so that a
// full pipe that nobody reads never holds up the stop.
bool WritableBeforeStop(int fd) {
    pollfd watched[2] = {{fd, POLLOUT, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0) {
        if (errno != EINTR) {
            return true; // the write says what is wrong
        }
    }
    return (watched[1].revents & POLLIN) == 0;
}

// Prints the records that arrived since the last call, each on its own line, straight to
// standard output, so that a pipe gets them at once.
class RecordPrinter {
  public:
    RecordPrinter(const DecodeOptions& options, const std::string& logPath, LimitWatch* limits)
        : jsonl_(options.jsonl), csv_(!options.jsonl && !options.quiet),
          separator_(SystemDecimalSeparator()), logJson_(JsonString(logPath)), limits_(limits) {}

    Printed PrintHeader() {
        if (!csv_) {
            return Printed::Done;
        }
        line_ = CsvHeaderLine() + "\r\n";
        Write();
        return result_;
    }

    // Also says each run of values beyond a limit as it starts.
    Printed PrintNew(const RecordTable& records) {
        line_.clear();
        for (std::int32_t slot = printed_ + 1; slot <= records.RecordCount(); ++slot) {
            RecordLevels levels{};
            if (limits_ != nullptr && slot > checked_) {
                const std::size_t runsBefore = limits_->Runs().size();
                levels = limits_->Observe(records.Slot(slot), slot);
                checked_ = slot;
                for (std::size_t run = runsBefore; run < limits_->Runs().size(); ++run) {
                    std::fprintf(stderr, "limits: %s\n",
                                 limits_->RunStartText(limits_->Runs()[run]).c_str());
                }
            } else if (limits_ != nullptr) { // checked before, not printed whole then
                levels = limits_->LevelsOf(records.Slot(slot));
            }
            if (jsonl_) {
                AppendJsonLine(line_, records.Slot(slot), slot, logJson_,
                               limits_ != nullptr ? &levels : nullptr);
                line_ += '\n';
            } else if (csv_) {
                AppendCsvRecordLine(line_, records.Slot(slot), separator_);
                line_ += "\r\n";
            }
        }
        if (!jsonl_ && !csv_) {
            printed_ = records.RecordCount();
            return Printed::Done;
        }
        const std::size_t out = Write();
        // Each record's line ends in '\n', so the lines that went out whole are counted.
        printed_ += static_cast<std::int32_t>(
            std::count(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(out), '\n'));
        return result_;
    }

    std::int32_t RecordsPrinted() const { return printed_; }

  private:
    // Writes line_, or as much of it as goes before a stop or an error: the bytes written, with
    // the outcome in result_.
    std::size_t Write() {
        std::size_t out = 0;
        result_ = Printed::Done;
        while (out < line_.size()) {
            if (!WritableBeforeStop(STDOUT_FILENO)) {
                result_ = Printed::Stopped;
                break;
            }
            const ssize_t written = ::write(STDOUT_FILENO, line_.data() + out, line_.size() - out);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                result_ = Printed::Failed;
                break;
            }
            out += static_cast<std::size_t>(written);
        }
        return out;
    }

    bool jsonl_;
    bool csv_;
    char separator_;
    std::string logJson_;
    LimitWatch* limits_;
    std::string line_;
    std::int32_t printed_ = 0;
    std::int32_t checked_ = 0; // against the limits
    Printed result_ = Printed::Done;
};

// How long a stopped session waits for the server to take its last frames.
constexpr std::chrono::seconds kStopGrace{5};

void Say(const std::string& text) {
    std::fprintf(stderr, "tarvolin-decode: %s\n", text.c_str());
}

// One live session of the tool: the link, what the records are printed as, the archive and the
// server the frames also go to, and how the session ends on a stop signal or when the link ends.
class LiveRun {
  public:
    LiveRun(const DecodeOptions& options, const ToolOutput& output, const char* usage,
            LimitWatch* limits, const LinkTarget& target)
        : options_(options), usage_(usage), limits_(limits), target_(target),
          state_(std::make_unique<ProgramState>()), sessionOptions_(SessionOptions()),
          messages_(output), printer_(options, sessionOptions_.logPath, limits) {
        // Standard output carries the records, so everything else goes to stderr.
        messages_.messages = stderr;
        stopGrace_.setSingleShot(true);
        QObject::connect(&stopGrace_, &QTimer::timeout, [this] { StopForwarding(); });
    }

    // Runs the session until it ends: the exit status.
    int Run() {
        if (const std::optional<int> status = Prepare()) {
            return *status;
        }
        // SIGINT and SIGTERM end the session through the event loop.
        std::string error;
        if (!WatchStopSignals(error)) {
            Say(error);
            return 1;
        }
        QSocketNotifier stopNotifier(StopSignalDescriptor(), QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, [this] { Stop(); });
        if (!PrintHeader()) {
            return 1;
        }
        // Only a file this session creates may be removed again, never one that was there.
        std::error_code statusError;
        createsRecording_ = !sessionOptions_.recordingPath.empty() &&
                            !std::filesystem::exists(std::filesystem::symlink_status(
                                PathFromUtf8(sessionOptions_.recordingPath), statusError));
        if (!service_->Start(error)) {
            Say(error);
            RemoveEmptyRecording();
            return 1;
        }
        for (const std::string& note : service_->Session().RecordingNotes()) {
            Say(note);
        }
        if (service_->Session().Running()) {
            QCoreApplication::exec();
        }
        End(); // the loop also ends when the session could not run at all
        stopNotifier.setEnabled(false);
        StopWatchingSignals();
        RemoveEmptyRecording();
        // Every frame received goes in, also after a stop signal.
        if (archive_ && !archive_->Finish()) {
            failed_ = true;
        }
        return Finish();
    }

  private:
    LiveSessionOptions SessionOptions() const {
        LiveSessionOptions session;
        session.target = target_;
        session.reconnect = !options_.once;
        session.recordingPath = options_.record.empty() ? "" : AbsolutePath(options_.record);
        session.logPath = options_.record.empty() ? AbsolutePath(DefaultRecordingName(NowMs()))
                                                  : session.recordingPath;
        session.decode.listFrames = options_.hex;
        session.decode.mergeDuplicates = options_.merge;
        return session;
    }

    // The archive, the service and the forwarding; the exit status when one of them cannot be
    // had (said on stderr).
    std::optional<int> Prepare() {
        if (!options_.archive.empty()) {
            bool usageError = false;
            archive_ = OpenLiveArchive(options_, sessionOptions_.logPath, usage_, usageError);
            if (!archive_) {
                return usageError ? 2 : 1;
            }
            sessionOptions_.decode.dataFrame = [this](std::span<const std::uint8_t> content,
                                                      const FrameBuffer& buffer,
                                                      std::optional<std::int64_t> receivedMs) {
                archive_->Add(content, buffer, receivedMs);
            };
        }
        service_ = std::make_unique<LiveService>(*state_, sessionOptions_);
        if (!options_.forwardUrl.empty()) {
            forwarding_.emplace(options_, messages_, "with the next batch");
            if (!forwarding_->Ready()) {
                return 1;
            }
            service_->SetForwarder(forwarding_->Forwarder());
        }
        service_->Session().SetSinks(
            [this] { ShowNewRecords(); },
            [this](const LinkStatus& status) { Say(LinkStatusText(status, target_)); },
            [this](const std::string& endError) {
                if (!endError.empty()) {
                    Say(endError);
                    failed_ = true;
                }
                End();
            });
        return std::nullopt;
    }

    bool PrintHeader() {
        switch (printer_.PrintHeader()) {
        case Printed::Done:
            return true;
        case Printed::Failed:
            Say(std::string("write error: ") + std::strerror(errno));
            return false;
        case Printed::Stopped:
            Say("stopped before the session began");
            return false;
        }
        return false;
    }

    // The session's end: the link ends, what is left goes to the server, then the loop ends.
    void End() {
        if (ending_) {
            return;
        }
        ending_ = true;
        const std::string closeError = service_->Stop();
        if (!closeError.empty()) {
            Say(closeError);
            failed_ = true;
        }
        if (forwarding_) {
            forwarding_->SetWhenLater(
                "when the recording is forwarded (tarvolin-decode --forward ... LOG)");
            QObject::connect(forwarding_->Forwarder(), &FrameForwarder::Finished,
                             QCoreApplication::instance(), &QCoreApplication::quit,
                             Qt::QueuedConnection);
            if (service_->ForwardRest()) {
                return;
            }
        }
        QCoreApplication::quit();
    }

    // A second stop, or a server that takes longer than kStopGrace for the last frames: they
    // wait for the recording.
    void StopForwarding() {
        if (forwarding_ && forwarding_->Forwarder()->Busy()) {
            const std::size_t left = forwarding_->Forwarder()->Cancel();
            Say(FramesText(left) + " not forwarded: they are sent when the recording is "
                                   "forwarded (tarvolin-decode --forward ... LOG)");
            failed_ = true;
        }
        QCoreApplication::quit();
    }

    // A stop signal: the session ends, what is left goes to the server for kStopGrace at most,
    // then the loop ends.
    void Stop() {
        TakeStopSignals();
        if (!ending_) {
            End();
            stopGrace_.start(kStopGrace);
            return;
        }
        StopForwarding();
    }

    // Prints the records that arrived and says once what the decoder had to leave out.
    void ShowNewRecords() {
        const LiveDecoder& decoder = service_->Session().Decoder();
        switch (printer_.PrintNew(state_->records)) {
        case Printed::Done:
            break;
        case Printed::Failed:
            Say(std::string("write error: ") + std::strerror(errno));
            failed_ = true;
            End();
            return;
        case Printed::Stopped:
            Say("stopped while standard output took no more: " +
                std::to_string(state_->records.RecordCount() - printer_.RecordsPrinted()) +
                " records not printed");
            failed_ = true;
            Stop();
            return;
        }
        if (decoder.Stats().recordsDropped > 0 && !droppedSaid_) {
            droppedSaid_ = true;
            Say("the table is full: further records are dropped (it holds at most " +
                std::to_string(kMaxRecords) + ")");
        }
        if (decoder.StrayBytes() > strayBytesSaid_) {
            Say(std::to_string(decoder.StrayBytes()) +
                " bytes outside KISS frames skipped (is the peer speaking KISS?)");
            strayBytesSaid_ = decoder.StrayBytes();
        }
        if (decoder.OversizedFrames() > oversizedSaid_) {
            oversizedSaid_ = decoder.OversizedFrames();
            Say(std::to_string(oversizedSaid_) + " frames longer than " +
                std::to_string(LiveDecoder::kMaxFrameLength) + " bytes skipped");
        }
    }

    void RemoveEmptyRecording() const {
        std::error_code ignored;
        const std::string& recording = sessionOptions_.recordingPath;
        const auto path = PathFromUtf8(recording);
        if (createsRecording_ &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) &&
            std::filesystem::file_size(path, ignored) == 0 &&
            std::filesystem::remove(path, ignored)) {
            Say("nothing was recorded: the empty " + recording +
                " that the session made is removed");
        }
    }

    // The summary and the files asked for once the session has ended: the exit status.
    int Finish() {
        const LiveDecoder& decoder = service_->Session().Decoder();
        if (const std::uint64_t empty = decoder.EmptyFrames(); empty > 0) {
            Say(std::to_string(empty) +
                " empty frames (two FENDs in a row, or a command byte alone) skipped, "
                "not recorded");
        }
        if (!service_->Session().Status().everConnected) {
            return 1; // the link said why
        }
        const LogStats& stats = decoder.Stats();
        if (!options_.quiet) {
            messages_.PrintSummary("frames received:          " +
                                       std::to_string(stats.framesListed + stats.framesMerged),
                                   stats, *state_, options_.merge);
        }
        if (!TlmRecordExists(options_, *state_, "the session received", usage_)) {
            return 2;
        }
        const bool ok =
            messages_.WriteExports(options_, *state_) && (!forwarding_ || forwarding_->AllSent());
        if (limits_ != nullptr) {
            PrintLimitsSummary(*limits_, options_.limitsFile, options_.quiet);
        }
        return !ok || failed_ ? 1 : limits_ != nullptr && limits_->AnyAlarm() ? kExitAlarm : 0;
    }

    const DecodeOptions& options_;
    const char* usage_;
    LimitWatch* limits_;
    LinkTarget target_;
    std::unique_ptr<ProgramState> state_;
    LiveSessionOptions sessionOptions_;
    std::unique_ptr<LiveArchive> archive_;
    ToolOutput messages_;
    std::unique_ptr<LiveService> service_;
    std::optional<ToolForwarding> forwarding_;
    RecordPrinter printer_;
    QTimer stopGrace_;
    bool failed_ = false;
    bool ending_ = false;
    bool createsRecording_ = false;
    bool droppedSaid_ = false;
    std::uint64_t strayBytesSaid_ = 0;
    std::uint64_t oversizedSaid_ = 0;
};

} // namespace

int RunLive(const DecodeOptions& options, const ToolOutput& output, const char* usage, int argc,
            char** argv, LimitWatch* limits) {
    std::string error;
    const auto target = options.kissTcp.empty() ? ParseSerialTarget(options.kissSerial, error)
                                                : ParseTcpTarget(options.kissTcp, error);
    if (!target) {
        std::fprintf(stderr, "tarvolin-decode: %s\n%s", error.c_str(), usage);
        return 2;
    }
    QCoreApplication application(argc, argv);
    LiveRun run(options, output, usage, limits, *target);
    return run.Run();
}

} // namespace tarvolin
