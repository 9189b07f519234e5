#pragma once

#include "app/decode_options.h"
#include "core/limit_watch.h"
#include "core/log_stats.h"
#include "core/program_state.h"
#include "export/export_commands.h"

#include <cstdio>
#include <string>

namespace tarvolin {

// The path from the root as the kernel will follow it: no lexical clean-up, which would read
// "link/.." as "." where the kernel goes to the link target's parent. A path that would grow
// beyond the system's limit stays relative, so a log deep down can still be read.
std::string AbsolutePath(const std::string& path);

// What the tool prints and writes at the end of a run, for logs and live sessions alike.
struct ToolOutput {
    std::FILE* messages = stdout; // summary and "has been written" lines

    // "logs read:" or "frames received:" first, then what the reading found.
    void PrintSummary(const std::string& firstLine, const LogStats& stats,
                      const ProgramState& state, bool merged) const;
    // The line of one export: written (messages) or why not (stderr).
    bool Report(const ExportOutcome& outcome) const;
    // The CSV, HEX and TLM files the options ask for, named after state.currentLogPath; false
    // when one could not be written. The HEX file is hexFile when it was written during the
    // load, else it is formed from state.frameLines.
    bool WriteExports(const DecodeOptions& options, const ProgramState& state,
                      StreamedHexFile* hexFile = nullptr) const;
};

// --tlm N must name a record of the table; prints why not ("--tlm 30: <source> 29 records", and
// the usage) and returns false.
bool TlmRecordExists(const DecodeOptions& options, const ProgramState& state, const char* source,
                     const char* usage);

// The exit status of a run that did all it was asked and found a record beyond an alarm limit.
inline constexpr int kExitAlarm = 3;

// On standard error, a line for each channel and level that records reached beyond the limits
// of limitsFile; with none, unless quiet, that every record was inside them.
void PrintLimitsSummary(const LimitWatch& watch, const std::string& limitsFile, bool quiet);

} // namespace tarvolin
