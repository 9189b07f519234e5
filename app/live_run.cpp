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
    auto state = std::make_unique<ProgramState>();

    bool failed = false;
    LiveSessionOptions sessionOptions;
    sessionOptions.target = *target;
    sessionOptions.reconnect = !options.once;
    sessionOptions.recordingPath = options.record.empty() ? "" : AbsolutePath(options.record);
    sessionOptions.logPath = options.record.empty() ? AbsolutePath(DefaultRecordingName(NowMs()))
                                                    : sessionOptions.recordingPath;
    sessionOptions.decode.listFrames = options.hex;
    sessionOptions.decode.mergeDuplicates = options.merge;
    std::unique_ptr<LiveArchive> archive;
    if (!options.archive.empty()) {
        bool usageError = false;
        archive = OpenLiveArchive(options, sessionOptions.logPath, usage, usageError);
        if (!archive) {
            return usageError ? 2 : 1;
        }
        sessionOptions.decode.dataFrame = [&archive](std::span<const std::uint8_t> content,
                                                     const FrameBuffer& buffer,
                                                     std::optional<std::int64_t> receivedMs) {
            archive->Add(content, buffer, receivedMs);
        };
    }
    // Standard output carries the records, so everything else goes to stderr.
    ToolOutput messages = output;
    messages.messages = stderr;
    LiveService service(*state, sessionOptions);
    LiveSession& session = service.Session();
    std::optional<ToolForwarding> forwarding;
    if (!options.forwardUrl.empty()) {
        forwarding.emplace(options, messages, "with the next batch");
        if (!forwarding->Ready()) {
            return 1;
        }
        service.SetForwarder(forwarding->Forwarder());
    }
    RecordPrinter printer(options, sessionOptions.logPath, limits);
    // The session's end: the link ends, what is left goes to the server, then the loop ends.
    bool ending = false;
    const auto end = [&] {
        if (ending) {
            return;
        }
        ending = true;
        const std::string closeError = service.Stop();
        if (!closeError.empty()) {
            Say(closeError);
            failed = true;
        }
        if (forwarding) {
            forwarding->SetWhenLater(
                "when the recording is forwarded (tarvolin-decode --forward ... LOG)");
            QObject::connect(forwarding->Forwarder(), &FrameForwarder::Finished,
                             QCoreApplication::instance(), &QCoreApplication::quit,
                             Qt::QueuedConnection);
            if (service.ForwardRest()) {
                return;
            }
        }
        QCoreApplication::quit();
    };

    // A stop signal: the session ends, what is left goes to the server, then the loop ends. A
    // second one while the last frames are being sent ends the sending: they wait for the
    // recording.
    // A second stop, or a server that takes longer than kStopGrace for the last frames: they
    // wait for the recording.
    const auto stopForwarding = [&] {
        if (forwarding && forwarding->Forwarder()->Busy()) {
            const std::size_t left = forwarding->Forwarder()->Cancel();
            Say(FramesText(left) + " not forwarded: they are sent when the recording is "
                                   "forwarded (tarvolin-decode --forward ... LOG)");
            failed = true;
        }
        QCoreApplication::quit();
    };
    QTimer stopGrace;
    stopGrace.setSingleShot(true);
    QObject::connect(&stopGrace, &QTimer::timeout, stopForwarding);
    // A stop signal: the session ends, what is left goes to the server for kStopGrace at most,
    // then the loop ends.
    const auto stop = [&] {
        TakeStopSignals();
        if (!ending) {
            end();
            stopGrace.start(kStopGrace);
            return;
        }
        stopForwarding();
    };

    bool droppedSaid = false;
    std::uint64_t strayBytesSaid = 0;
    std::uint64_t oversizedSaid = 0;
    session.SetSinks(
        [&] {
            const LiveDecoder& decoder = session.Decoder();
            switch (printer.PrintNew(state->records)) {
            case Printed::Done:
                break;
            case Printed::Failed:
                Say(std::string("write error: ") + std::strerror(errno));
                failed = true;
                end();
                return;
            case Printed::Stopped:
                Say("stopped while standard output took no more: " +
                    std::to_string(state->records.RecordCount() - printer.RecordsPrinted()) +
                    " records not printed");
                failed = true;
                stop();
                return;
            }
            if (decoder.Stats().recordsDropped > 0 && !droppedSaid) {
                droppedSaid = true;
                Say("the table is full: further records are dropped (it holds at most " +
                    std::to_string(kMaxRecords) + ")");
            }
            if (decoder.StrayBytes() > strayBytesSaid) {
                Say(std::to_string(decoder.StrayBytes()) +
                    " bytes outside KISS frames skipped (is the peer speaking KISS?)");
                strayBytesSaid = decoder.StrayBytes();
            }
            if (decoder.OversizedFrames() > oversizedSaid) {
                oversizedSaid = decoder.OversizedFrames();
                Say(std::to_string(oversizedSaid) + " frames longer than " +
                    std::to_string(LiveDecoder::kMaxFrameLength) + " bytes skipped");
            }
        },
        [&](const LinkStatus& status) { Say(LinkStatusText(status, *target)); },
        [&](const std::string& endError) {
            if (!endError.empty()) {
                Say(endError);
                failed = true;
            }
            end();
        });

    // SIGINT and SIGTERM end the session through the event loop.
    if (!WatchStopSignals(error)) {
        Say(error);
        return 1;
    }
    QSocketNotifier stopNotifier(StopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, stop);

    switch (printer.PrintHeader()) {
    case Printed::Done:
        break;
    case Printed::Failed:
        Say(std::string("write error: ") + std::strerror(errno));
        return 1;
    case Printed::Stopped:
        Say("stopped before the session began");
        return 1;
    }
    // Only a file this session creates may be removed again, never one that was there.
    const std::string& recording = sessionOptions.recordingPath;
    std::error_code statusError;
    const bool createsRecording =
        !recording.empty() && !std::filesystem::exists(std::filesystem::symlink_status(
                                  PathFromUtf8(recording), statusError));
    const auto removeEmptyRecording = [&] {
        std::error_code ignored;
        const auto path = PathFromUtf8(recording);
        if (createsRecording &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) &&
            std::filesystem::file_size(path, ignored) == 0 &&
            std::filesystem::remove(path, ignored)) {
            Say("nothing was recorded: the empty " + recording +
                " that the session made is removed");
        }
    };
    if (!service.Start(error)) {
        Say(error);
        removeEmptyRecording();
        return 1;
    }
    for (const std::string& note : session.RecordingNotes()) {
        Say(note);
    }
    if (session.Running()) {
        QCoreApplication::exec();
    }
    end(); // the loop also ends when the session could not run at all
    stopNotifier.setEnabled(false);
    StopWatchingSignals();
    removeEmptyRecording();
    // Every frame received goes in, also after a stop signal.
    if (archive && !archive->Finish()) {
        failed = true;
    }

    const LogStats& stats = session.Decoder().Stats();
    if (const std::uint64_t empty = session.Decoder().EmptyFrames(); empty > 0) {
        Say(std::to_string(empty) + " empty frames (two FENDs in a row) skipped, not recorded");
    }
    if (!session.Status().everConnected) {
        return 1; // the link said why
    }
    if (!options.quiet) {
        messages.PrintSummary("frames received:          " +
                                  std::to_string(stats.framesListed + stats.framesMerged),
                              stats, *state, options.merge);
    }
    if (!TlmRecordExists(options, *state, "the session received", usage)) {
        return 2;
    }
    const bool ok =
        messages.WriteExports(options, *state) && (!forwarding || forwarding->AllSent());
    if (limits != nullptr) {
        PrintLimitsSummary(*limits, options.limitsFile, options.quiet);
    }
    return !ok || failed ? 1 : limits != nullptr && limits->AnyAlarm() ? kExitAlarm : 0;
}

} // namespace tarvolin
