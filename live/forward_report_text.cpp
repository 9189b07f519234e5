/*
 * Builds the messages both programs show after forwarding: a count of frames, a failure line
 * naming how many frames were not sent and when they go, or a success line with the earlier and
 * unnoted counts. A note on implausible reception times is added to either.
 */
#include "live/forward_report_text.h"

namespace tarvolin {
std::string FramesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

std::string NotForwardedText(std::size_t frames, const std::string& url, const std::string& reason,
                             const std::string& whenLater) {
    return FramesText(frames) + " could not be forwarded to " + url + ": " + reason +
           "; they are sent " + whenLater;
}

std::string ForwardReportText(const ForwardReport& report, const std::string& url,
                              const std::string& whenLater) {
    const std::string implausible =
        report.implausible == 0
            ? ""
            : "; " + FramesText(report.implausible) +
                  " with an implausible reception time (before 2000 or ahead of the clock) not "
                  "forwarded";
    // An error with every taken frame noted means the sending itself failed, so the unsent frames
    // are reported instead of a success.
    if (!report.error.empty() && report.notRecorded == 0) {
        return NotForwardedText(report.notSent, url, report.error, whenLater) + implausible;
    }
    std::string text = FramesText(report.sent) + " forwarded to " + url;
    if (report.sentBefore > 0) {
        text += " (" + std::to_string(report.sentBefore) + " sent before)";
    }
    if (report.notRecorded > 0) {
        text += ", " + std::to_string(report.notRecorded) +
                " of them not noted as sent: " + report.error;
    }
    return text + implausible;
}

} // namespace tarvolin
