#pragma once

#include "app/decode_options.h"
#include "app/tool_report.h"
#include "core/limit_watch.h"

namespace tarvolin {

// The tool's archive commands: with logs, adds them to the archive of --archive and prints what
// was added; without, reads the range of --from and --to as a table and writes the files asked
// for, named after the archive, in the current folder. Returns the exit status.
int RunArchive(const DecodeOptions& options, const ToolOutput& output, const char* usage,
               LimitWatch* limits);

} // namespace tarvolin
