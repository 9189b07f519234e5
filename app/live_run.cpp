#include "app/live_run.h"

#include "app/tool_forwarding.h"
#include "export/csv_export.h"
#include "export/json_lines.h"
#include "live/forward_report_text.h"
#include "live/live_service.h"
#include "platform/clock.h"
#include "platform/decimal_separator.h"
#include "platform/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tarvolin {
namespace {

// Prints the records that arrived since the last call, each on its own line, and flushes them
// so that a pipe gets them at once.
class RecordPrinter {
  public:
    RecordPrinter(const DecodeOptions& options, const std::string& logPath, LimitWatch* limits)
        : jsonl_(options.jsonl), csv_(!options.jsonl && !options.quiet),
          separator_(SystemDecimalSeparator()), logJson_(JsonString(logPath)), limits_(limits) {}

    bool PrintHeader() {
        if (!csv_) {
            return true;
        }
        line_ = CsvHeaderLine() + "\r\n";
        return Write();
    }

    // Also says each run of values beyond a limit as it starts.
    bool PrintNew(const RecordTable& records) {
        line_.clear();
        for (std::int32_t slot = printed_ + 1; slot <= records.RecordCount(); ++slot) {
            RecordLevels levels{};
            if (limits_ != nullptr) {
                const std::size_t runsBefore = limits_->Runs().size();
                levels = limits_->Observe(records.Slot(slot), slot);
                for (std::size_t run = runsBefore; run < limits_->Runs().size(); ++run) {
                    std::fprintf(stderr, "limits: %s\n",
                                 limits_->RunStartText(limits_->Runs()[run]).c_str());
                }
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
        printed_ = records.RecordCount();
        return line_.empty() || Write();
    }

  private:
    bool Write() {
        return std::fwrite(line_.data(), 1, line_.size(), stdout) == line_.size() &&
               std::fflush(stdout) == 0;
    }

    bool jsonl_;
    bool csv_;
    char separator_;
    std::string logJson_;
    LimitWatch* limits_;
    std::string line_;
    std::int32_t printed_ = 0;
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

    bool droppedSaid = false;
    std::uint64_t strayBytesSaid = 0;
    std::uint64_t oversizedSaid = 0;
    session.SetSinks(
        [&] {
            const LiveDecoder& decoder = session.Decoder();
            if (!printer.PrintNew(state->records)) {
                Say(std::string("write error: ") + std::strerror(errno));
                failed = true;
                end();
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
    QSocketNotifier stopNotifier(StopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(StopSignalDescriptor(), &byte, 1);
        if (!ending) {
            end();
            stopGrace.start(kStopGrace);
            return;
        }
        stopForwarding();
    });

    if (!printer.PrintHeader()) {
        Say(std::string("write error: ") + std::strerror(errno));
        return 1;
    }
    if (!service.Start(error)) {
        Say(error);
        return 1;
    }
    if (session.Running()) {
        QCoreApplication::exec();
    }
    end(); // the loop also ends when the session could not run at all
    stopNotifier.setEnabled(false);
    StopWatchingSignals();

    const LogStats& stats = session.Decoder().Stats();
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
