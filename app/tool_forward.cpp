#include "app/tool_forward.h"

#include "live/frame_forwarder.h"

#include <QCoreApplication>

#include <optional>

namespace tarvolin {

bool ForwardReceivedFrames(const DecodeOptions& options, const std::vector<ReceivedFrame>& frames,
                           const ToolOutput& output, int argc, char** argv, std::size_t* notSent,
                           const char* whenLater) {
    const StationSettings station{options.callsign, options.latitude, options.longitude,
                                  options.noradId};
    if (options.dryRun) {
        for (const ReceivedFrame& frame : frames) {
            std::fprintf(output.messages, "POST %s\n%s\n",
                         UrlForDisplay(options.forwardUrl).c_str(),
                         SidsFormBody(station, frame).c_str());
        }
        return true;
    }
    ForwardLedger ledger(ForwardLedger::DefaultPath());
    if (!ledger.Loaded()) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", ledger.Error().c_str());
        return false;
    }
    // Qt Network needs an application object; a live session has one already.
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application.emplace(argc, argv);
    }
    const ForwardReport report = ForwardFrames(options.forwardUrl, station, frames, ledger);
    if (notSent != nullptr) {
        *notSent = report.notSent;
    }
    std::fprintf(output.messages, "frames forwarded:         %zu (%zu sent before)\n", report.sent,
                 report.sentBefore);
    if (!report.error.empty()) {
        std::fprintf(stderr,
                     "tarvolin-decode: %zu frames could not be forwarded to %s: %s; they are sent "
                     "%s\n",
                     report.notSent, UrlForDisplay(options.forwardUrl).c_str(),
                     report.error.c_str(), whenLater);
        return false;
    }
    return true;
}

} // namespace tarvolin
