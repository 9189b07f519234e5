#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"
#include "live/sids_request.h"

#include <cstddef>
#include <vector>

namespace tarvolin {

// Sends the frames with --forward (or prints them with --dry-run), each once; false when some
// could not be sent: the last notSent of them, which are sent as whenLater says.
bool ForwardReceivedFrames(const DecodeOptions& options, const std::vector<ReceivedFrame>& frames,
                           const ToolOutput& output, int argc, char** argv,
                           std::size_t* notSent = nullptr,
                           const char* whenLater = "on the next run");

} // namespace tarvolin
