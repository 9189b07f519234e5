// File > Forward Frames: the choice of the telemetry server and the sending of a load's frames
// that carry a reception time, once the load has been read.
#include "ui/main_window.h"

#include "live/forward_ledger.h"
#include "live/frame_forwarder.h"
#include "live/sids_request.h"
#include "ui/status_line.h"

namespace tarvolin {
namespace {

// 1 gives "1 frame"; 0 and 2 give "0 frames" and "2 frames".
std::string Frames(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

// Without the chooseForwarding seam, the menu item does nothing. A cancel leaves everything as it
// was. Unusable settings are refused with a warning. Only usable ones replace forwarding_ and,
// when a settings store opens, are written to it.
void MainWindow::ChooseForwarding() {
    if (!seams_.chooseForwarding) {
        return;
    }
    const std::optional<ForwardingSettings> chosen = seams_.chooseForwarding(this, forwarding_);
    if (!chosen) {
        return;
    }
    if (const QString problem = ForwardingProblem(*chosen); !problem.isEmpty()) {
        seams_.showMessage(this, "Forward Frames", problem, QMessageBox::Warning);
        return;
    }
    forwarding_ = *chosen;
    if (seams_.openSettings) {
        WriteForwardingSettings(*seams_.openSettings(), forwarding_);
    }
}

// Sends synchronously through ForwardFrames and returns one status sentence. notSent starts at
// frames.size(), so every early return reports all frames unsent; the report overwrites it only
// after sending. whenLater ends the failure text, for example "with the next load".
std::string MainWindow::ForwardReceivedFrames(const ForwardingSettings& settings,
                                              const std::vector<ReceivedFrame>& frames,
                                              std::size_t& notSent, const std::string& whenLater) {
    const std::string url = settings.url.toStdString();
    const std::string shownUrl = UrlForDisplay(url);
    notSent = frames.size();
    if (frames.empty()) {
        return "no frames with a reception time to forward to " + shownUrl;
    }
    SetStatus("forwarding " + Frames(frames.size()) + " to " + shownUrl + "…");
    // When the ledger at the default path cannot be read, nothing is sent and its error is quoted.
    ForwardLedger ledger(ForwardLedger::DefaultPath());
    if (!ledger.Loaded()) {
        return Frames(frames.size()) + " could not be forwarded to " + shownUrl + ": " +
               ledger.Error();
    }
    const StationSettings station{settings.callsign.toStdString(), settings.latitude.toStdString(),
                                  settings.longitude.toStdString(), settings.noradId.toStdString()};
    const ForwardReport report = ForwardFrames(url, station, frames, ledger, seams_.forwardRetry);
    notSent = report.notSent;
    if (!report.error.empty()) {
        return Frames(report.notSent) + " could not be forwarded to " + shownUrl + ": " +
               report.error + "; they are sent " + whenLater;
    }
    // For example, sent 3 and sentBefore 2 give "3 frames forwarded to X (2 sent before)".
    std::string text = Frames(report.sent) + " forwarded to " + shownUrl;
    if (report.sentBefore > 0) {
        text += " (" + std::to_string(report.sentBefore) + " sent before)";
    }
    return text;
}

} // namespace tarvolin
