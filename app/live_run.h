#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"

namespace tarvolin {

// The tool's live session: decodes frames from a KISS peer as they arrive, prints each record on
// standard output, records the frames, and at the end writes the exports; the exit status. With
// limits, each record is checked against them.
int RunLive(const DecodeOptions& options, const ToolOutput& output, const char* usage, int argc,
            char** argv, LimitWatch* limits);

} // namespace tarvolin
