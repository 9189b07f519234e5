#include "app/live_run.h"

#include "app/tool_forward.h"
#include "export/csv_export.h"
#include "export/json_lines.h"
#include "live/live_session.h"
#include "platform/decimal_separator.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace tarvolin {
namespace {

// SIGINT and SIGTERM end the session through the event loop: the handler only writes a byte to
// a pipe that the loop watches.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Prints the records that arrived since the last call, each on its own line, and flushes them
// so that a pipe gets them at once.
class RecordPrinter {
  public:
    RecordPrinter(const DecodeOptions& options, const std::string& logPath)
        : jsonl_(options.jsonl), csv_(!options.jsonl && !options.quiet),
          separator_(SystemDecimalSeparator()), logJson_(JsonString(logPath)) {}

    bool PrintHeader() {
        if (!csv_) {
            return true;
        }
        line_ = CsvHeaderLine() + "\r\n";
        return Write();
    }

    bool PrintNew(const RecordTable& records) {
        if (!jsonl_ && !csv_) {
            return true;
        }
        line_.clear();
        for (std::int32_t slot = printed_ + 1; slot <= records.RecordCount(); ++slot) {
            if (jsonl_) {
                AppendJsonLine(line_, records.Slot(slot), slot, logJson_);
                line_ += '\n';
            } else {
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
    std::string line_;
    std::int32_t printed_ = 0;
};

void Say(const std::string& text) {
    std::fprintf(stderr, "tarvolin-decode: %s\n", text.c_str());
}

// Forwards the frames of a live session while it runs, a batch every few seconds; frames that
// the server did not take wait for the next batch.
class LiveForwarder {
  public:
    static constexpr std::chrono::seconds kInterval{10};

    LiveForwarder(const DecodeOptions& options, const ToolOutput& output, int argc, char** argv)
        : options_(options), output_(output), argc_(argc), argv_(argv) {}

    void Add(std::span<const std::uint8_t> frame, std::int64_t receivedMs) {
        pending_.push_back({{frame.begin(), frame.end()}, receivedMs});
    }
    // During the session; at its end with final set, when what is left is sent on a later run
    // with the recording.
    bool Send(bool final) {
        if (pending_.empty()) {
            return true;
        }
        // Frames keep arriving while the requests run, so the batch is taken out first.
        std::vector<ReceivedFrame> batch;
        batch.swap(pending_);
        std::size_t notSent = 0;
        const bool sent = ForwardReceivedFrames(
            options_, batch, output_, argc_, argv_, &notSent,
            final ? "when the recording is forwarded (tarvolin-decode --forward ... LOG)"
                  : "with the next batch");
        pending_.insert(pending_.begin(), batch.end() - static_cast<std::ptrdiff_t>(notSent),
                        batch.end());
        return sent;
    }

  private:
    const DecodeOptions& options_;
    const ToolOutput& output_;
    int argc_;
    char** argv_;
    std::vector<ReceivedFrame> pending_;
};

} // namespace

int RunLive(const DecodeOptions& options, const ToolOutput& output, const char* usage, int argc,
            char** argv) {
    std::string error;
    const auto target = options.kissTcp.empty() ? ParseSerialTarget(options.kissSerial, error)
                                                : ParseTcpTarget(options.kissTcp, error);
    if (!target) {
        std::fprintf(stderr, "tarvolin-decode: %s\n%s", error.c_str(), usage);
        return 2;
    }
    QCoreApplication application(argc, argv);
    auto state = std::make_unique<ProgramState>();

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
    LiveForwarder forwarder(options, messages, argc, argv);
    QTimer forwardTimer;
    if (!options.forwardUrl.empty()) {
        sessionOptions.decode.receivedFrame = [&forwarder](std::span<const std::uint8_t> frame,
                                                           std::int64_t ms) {
            forwarder.Add(frame, ms);
        };
        QObject::connect(&forwardTimer, &QTimer::timeout, [&forwarder] { forwarder.Send(false); });
        forwardTimer.start(LiveForwarder::kInterval);
    }
    LiveSession session(*state, sessionOptions);
    RecordPrinter printer(options, sessionOptions.logPath);

    bool failed = false;
    bool droppedSaid = false;
    std::uint64_t strayBytesSaid = 0;
    std::uint64_t oversizedSaid = 0;
    session.SetSinks(
        [&] {
            const LiveDecoder& decoder = session.Decoder();
            if (!printer.PrintNew(state->records)) {
                Say(std::string("write error: ") + std::strerror(errno));
                failed = true;
                session.Stop();
                QCoreApplication::quit();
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
            QCoreApplication::quit();
        });

    if (::pipe(gSignalPipe) != 0) {
        Say(std::string("cannot watch for signals: ") + std::strerror(errno));
        return 1;
    }
    QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
        stopNotifier.setEnabled(false);
        const std::string closeError = session.Stop();
        if (!closeError.empty()) {
            Say(closeError);
            failed = true;
        }
        QCoreApplication::quit();
    });
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    if (!printer.PrintHeader()) {
        Say(std::string("write error: ") + std::strerror(errno));
        return 1;
    }
    if (!session.Start(error)) {
        Say(error);
        return 1;
    }
    if (session.Running()) {
        QCoreApplication::exec();
    }
    const std::string closeError = session.Stop();
    if (!closeError.empty()) {
        Say(closeError);
        failed = true;
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    forwardTimer.stop();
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
    bool ok = messages.WriteExports(options, *state);
    if (!options.forwardUrl.empty()) {
        ok = forwarder.Send(true) && ok;
    }
    return ok && !failed ? 0 : 1;
}

} // namespace tarvolin
