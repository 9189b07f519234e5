#include "app/tool_forward.h"

#include "app/tool_forwarding.h"
#include "live/forward_report_text.h"
#include "platform/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace tarvolin {

bool ForwardReceivedFrames(const DecodeOptions& options, const std::vector<ReceivedFrame>& frames,
                           const ToolOutput& output, int argc, char** argv) {
    if (options.dryRun) {
        const StationSettings station{options.callsign, options.latitude, options.longitude,
                                      options.noradId};
        for (const ReceivedFrame& frame : frames) {
            std::fprintf(output.messages, "POST %s\n%s\n",
                         UrlForDisplay(options.forwardUrl).c_str(),
                         SidsFormBody(station, frame).c_str());
        }
        return true;
    }
    // Qt Network needs an application object and its event loop.
    QCoreApplication application(argc, argv);
    ToolForwarding forwarding(options, output, "on the next run");
    if (!forwarding.Ready()) {
        return false;
    }
    // SIGINT and SIGTERM end the forwarding at once, whatever the server does: the frame under
    // way is not noted as sent, and goes on the next run with the rest. (Where they cannot be
    // watched they end the program, which loses nothing either.)
    std::string error;
    bool stopped = false;
    std::optional<QSocketNotifier> stopNotifier;
    if (WatchStopSignals(error)) {
        stopNotifier.emplace(StopSignalDescriptor(), QSocketNotifier::Read);
        QObject::connect(&*stopNotifier, &QSocketNotifier::activated, [&] {
            char byte = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(StopSignalDescriptor(), &byte, 1);
            stopped = true;
            const std::size_t left = forwarding.Forwarder()->Cancel();
            std::fprintf(stderr, "tarvolin-decode: %s\n",
                         NotForwardedText(left, UrlForDisplay(options.forwardUrl),
                                          "forwarding was stopped", "on the next run")
                             .c_str());
            QCoreApplication::quit();
        });
    }
    QObject::connect(forwarding.Forwarder(), &FrameForwarder::Finished, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    forwarding.Forwarder()->Send(frames);
    if (forwarding.Forwarder()->Busy()) {
        QCoreApplication::exec();
    }
    if (stopNotifier) {
        stopNotifier.reset();
        StopWatchingSignals();
    }
    return forwarding.AllSent() && !stopped;
}

} // namespace tarvolin
