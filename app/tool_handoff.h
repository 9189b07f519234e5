#pragma once

#include "app/decode_options.h"

#include <optional>

namespace tarvolin {

// The tool that reads logs starts in a few milliseconds because it links neither Qt nor the
// database clients. Live reception, forwarding and the archive need them, so where this build
// leaves those to the full tool, the run is handed to it (same arguments, same environment) in
// this process's place. Returns the status to exit with when handing over failed, and nothing
// when this build does the work itself.
std::optional<int> HandOverToFullTool(const DecodeOptions& options, char** argv);

} // namespace tarvolin
