#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"
#include "live/frame_forwarder.h"

#include <memory>
#include <string>

namespace tarvolin {

// The tool's forwarding: one ledger for the run, one forwarder, and the lines it prints.
class ToolForwarding {
  public:
    // whenLater says when frames that could not be sent go.
    ToolForwarding(const DecodeOptions& options, const ToolOutput& output, std::string whenLater);
    ~ToolForwarding();
    ToolForwarding(const ToolForwarding&) = delete;
    ToolForwarding& operator=(const ToolForwarding&) = delete;

    // Whether the ledger could be read (else the reason has been printed).
    bool Ready() const { return forwarder_ != nullptr; }
    // Null before Ready.
    FrameForwarder* Forwarder() const { return forwarder_.get(); }
    // False once any frame could not be sent; what came of each batch is printed.
    bool AllSent() const { return allSent_; }
    void SetWhenLater(std::string whenLater) { whenLater_ = std::move(whenLater); }

  private:
    void Report(const ForwardReport& report);

    const ToolOutput& output_;
    std::string url_;
    std::string whenLater_;
    std::unique_ptr<ForwardLedger> ledger_;
    std::unique_ptr<FrameForwarder> forwarder_;
    bool allSent_ = true;
};

} // namespace tarvolin
