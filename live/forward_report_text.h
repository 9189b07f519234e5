#pragma once

#include "live/frame_forwarder.h"

#include <string>

namespace tarvolin {

// What came of forwarding, as both programs say it; url as it may be shown (no password):
// "2 frames forwarded to URL (3 sent before)", with ", 1 of them not noted as sent: REASON"
// when the ledger could not note some; or, when frames could not be sent,
// "1 frame", "2 frames".
std::string FramesText(std::size_t count);

// "2 frames could not be forwarded to URL: REASON; they are sent WHEN"; either followed by
// "; 1 frame with an implausible reception time (…) not forwarded" when there were such.
std::string ForwardReportText(const ForwardReport& report, const std::string& url,
                              const std::string& whenLater);

// "1 frame", "2 frames".
std::string FramesText(std::size_t count);

// "2 frames could not be forwarded to URL: REASON; they are sent WHEN".
std::string NotForwardedText(std::size_t frames, const std::string& url, const std::string& reason,
                             const std::string& whenLater);

} // namespace tarvolin
