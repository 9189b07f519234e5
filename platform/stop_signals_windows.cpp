#include "platform/stop_signals.h"

namespace tarvolin {

// The Windows tool has no live reception, the only work that waits for a stop signal.

bool WatchStopSignals(std::string& error) {
    error = "cannot watch for signals: not available on Windows";
    return false;
}

int StopSignalDescriptor() {
    return -1;
}

void TakeStopSignals() {}

void StopWatchingSignals() {}

} // namespace tarvolin
