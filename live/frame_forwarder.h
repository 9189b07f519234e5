#pragma once

#include "live/forward_ledger.h"
#include "live/sids_request.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvolin {

struct ForwardReport {
    std::size_t sent = 0;
    std::size_t sentBefore = 0; // in the ledger already: not sent again
    std::size_t notSent = 0;    // left for a later run
    std::string error;          // why the rest was not sent
};

struct RetryPolicy {
    int attempts = 3;                           // for each frame, before the rest is left for later
    std::chrono::milliseconds firstDelay{1000}; // doubled after each failed attempt
    std::chrono::milliseconds timeout{15000};   // for one request
};

// Sends each frame that the ledger does not hold as one form POST to url and adds it to the
// ledger once the server answered 2xx. A frame that fails every attempt ends the run there: it
// and the frames after it are left for a later run. Needs a QCoreApplication.
ForwardReport ForwardFrames(const std::string& url, const StationSettings& station,
                            const std::vector<ReceivedFrame>& frames, ForwardLedger& ledger,
                            const RetryPolicy& retry = {});

} // namespace tarvolin
