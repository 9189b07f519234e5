#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"
#include "live/sids_request.h"

#include <vector>

namespace tarvolin {

// Sends the frames with --forward (or prints them with --dry-run), each once, on an event loop of
// its own; false when some could not be sent (they are sent on the next run).
bool ForwardReceivedFrames(const DecodeOptions& options, const std::vector<ReceivedFrame>& frames,
                           const ToolOutput& output, int argc, char** argv);

} // namespace tarvolin
