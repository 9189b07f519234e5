/*
 * Sets up one run's forwarding. The constructor loads the ledger for the server URL, and only when
 * that load succeeds builds the forwarder and routes its Finished signal to Report. Report prints
 * the counts of each batch and sets allSent_ from that batch's error alone, so a clean later batch
 * clears an earlier failure.
 */
#include "app/tool_forwarding.h"

#include "live/forward_report_text.h"

#include <cstdio>

namespace tarvolin {

ToolForwarding::ToolForwarding(const DecodeOptions& options, const ToolOutput& output,
                               std::string whenLater)
    : output_(output), url_(options.forwardUrl), whenLater_(std::move(whenLater)) {
    ledger_ = ForwardLedger::ForServer(url_);
    // A ledger that fails to load leaves forwarder_ null, so Ready() is false; the reason is
    // printed here and allSent_ is cleared.
    if (!ledger_->Loaded()) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", ledger_->Error().c_str());
        allSent_ = false;
        return;
    }
    const StationSettings station{options.callsign, options.latitude, options.longitude,
                                  options.noradId};
    forwarder_ = std::make_unique<FrameForwarder>(ForwardTarget{url_, station}, *ledger_);
    // The lambda captures this, and this object owns the forwarder, so the forwarder cannot
    // outlive the object it reports to.
    QObject::connect(forwarder_.get(), &FrameForwarder::Finished,
                     [this](const ForwardReport& report) { Report(report); });
}

ToolForwarding::~ToolForwarding() = default;

void ToolForwarding::Report(const ForwardReport& report) {
    std::fprintf(output_.messages, "frames forwarded:         %zu (%zu sent before)\n", report.sent,
                 report.sentBefore);
    if (report.implausible > 0) {
        std::fprintf(stderr,
                     "tarvolin-decode: %zu frames with an implausible reception time (before "
                     "2000 or more than a day ahead of the clock) were not forwarded\n",
                     report.implausible);
    }
    if (report.notRecorded > 0) {
        std::fprintf(stderr,
                     "tarvolin-decode: %zu frames were taken by %s but could not be noted as "
                     "sent: %s\n",
                     report.notRecorded, UrlForDisplay(url_).c_str(), report.error.c_str());
    }
    // The last batch decides: frames that failed once go again with the next one.
    allSent_ = report.error.empty();
    if (!report.error.empty()) {
        // With an error but notSent at zero, only the lines above are printed; otherwise
        // whenLater_ tells when the unsent frames go.
        if (report.notSent > 0) {
            std::fprintf(
                stderr, "tarvolin-decode: %s\n",
                NotForwardedText(report.notSent, UrlForDisplay(url_), report.error, whenLater_)
                    .c_str());
        }
    }
}

} // namespace tarvolin
