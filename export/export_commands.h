#pragma once

#include "core/program_state.h"
#include "core/record_texts.h"

#include "export/atomic_file.h"

#include <functional>
#include <string>
#include <string_view>

namespace tarvolin {

inline constexpr std::string_view kNoInputFile = "no input file";

struct ExportOutcome {
    bool written = false;
    std::string path;   // the file that was (or would have been) written
    std::string status; // the status line's text
};

// The three file exports, named after CurrentLogPath. Each reports "no input file" when no log
// was opened, "<path> has been written" once the file is complete, or why it could not be.
ExportOutcome WriteCSVFile(const ProgramState& state, char decimalSeparator);
ExportOutcome WriteTLMFile(const ProgramState& state, const RecordTexts& valueTexts);
ExportOutcome WriteHEXFile(const ProgramState& state);

// Writes what produce gives to path through a temporary file, unless path is the log itself.
ExportOutcome WriteExportFile(const std::string& path, const std::string& logPath,
                              const std::function<bool(AtomicFileWriter&)>& produce);

} // namespace tarvolin
