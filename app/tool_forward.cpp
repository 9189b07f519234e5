#include "app/tool_forward.h"

#include "app/tool_forwarding.h"

#include <QCoreApplication>

#include <cstdio>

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
    QObject::connect(forwarding.Forwarder(), &FrameForwarder::Finished, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    forwarding.Forwarder()->Send(frames);
    QCoreApplication::exec();
    return forwarding.AllSent();
}

} // namespace tarvolin
