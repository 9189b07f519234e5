#pragma once

#include <string>

namespace tarvolin {

// The file name of the ledger of frames sent to a server: its host, its port and a short hash of
// the whole address without user name and password, once normalised (scheme and host in lower
// case, the default port and a fragment left out), e.g. "telemetry.example.org-443-3f1c0a9be27d".
// Each address has a ledger of its own, so that frames sent to a test server still go to the
// real one; a password changed keeps the ledger.
std::string ForwardLedgerName(const std::string& url);

} // namespace tarvolin
