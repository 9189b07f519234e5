/*
 * Turns what a run left in ProgramState and LogStats into printed lines and export files. Lines
 * about success go to the messages stream, and each failure goes to standard error with the tool's
 * prefix. The export writer folds each outcome's Report into one result while still trying every
 * requested file.
 */
#include "app/tool_report.h"

#include "core/log_loader.h"
#include "core/record_texts.h"
#include "core/time_text.h"
#include "platform/decimal_separator.h"
#include "platform/utf8_path.h"

#include <climits>
#include <filesystem>

namespace tarvolin {
namespace {

// Widens counters to unsigned long long so they match %llu on every platform, including those
// where std::uint64_t is unsigned long.
unsigned long long Count(std::uint64_t n) {
    return static_cast<unsigned long long>(n);
}

} // namespace

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::string absolute = Utf8FromPath(std::filesystem::absolute(PathFromUtf8(path), error));
    // On any filesystem error, or when the absolute form reaches PATH_MAX, the path is returned as
    // given.
    return error || absolute.size() >= PATH_MAX ? path : absolute;
}

void ToolOutput::PrintSummary(const std::string& firstLine, const LogStats& stats,
                              const ProgramState& state, bool merged) const {
    std::FILE* out = messages;
    std::fprintf(out, "%s\n", firstLine.c_str());
    std::fprintf(out, "frames listed:            %llu\n", Count(stats.framesListed));
    std::fprintf(out, "stamp frames:             %llu\n", Count(stats.stampFrames));
    std::fprintf(out, "whole-orbit-data frames:  %llu\n", Count(stats.wodFrames));
    std::fprintf(out, "records stored:           %d\n", state.records.RecordCount());
    std::fprintf(out, "records dropped at the 50,000 limit: %llu\n", Count(stats.recordsDropped));
    if (stats.linesSkipped > 0) {
        std::fprintf(out, "lines without a frame:    %llu\n", Count(stats.linesSkipped));
    }
    // The duplicate and conflict counts are printed only for merged logs.
    if (merged) {
        std::fprintf(out, "duplicates dropped:       %llu records, %llu frames\n",
                     Count(stats.recordsMerged), Count(stats.framesMerged));
        std::fprintf(out, "records sharing a time with other values (kept): %llu\n",
                     Count(stats.recordConflicts));
    }
    // RecordTimeRange gives nothing when there are no records, which selects the "no records"
    // line.
    if (const auto range = RecordTimeRange(state.records)) {
        std::fprintf(out, "time span:                %s -> %s\n",
                     RecordTimeText(range->first).c_str(), RecordTimeText(range->second).c_str());
    } else {
        std::fprintf(out, "time span:                no records\n");
    }
}

bool ToolOutput::Report(const ExportOutcome& outcome) const {
    // The written flag picks both the stream and whether the tool's prefix is printed.
    std::FILE* stream = outcome.written ? messages : stderr;
    std::fprintf(stream, "%s%s\n",
                 outcome.written ? "" : "tarvolin-decode: ", outcome.status.c_str());
    return outcome.written;
}

bool ToolOutput::WriteExports(const DecodeOptions& options, const ProgramState& state,
                              StreamedHexFile* hexFile) const {
    const char separator = SystemDecimalSeparator();
    bool ok = true;
    if (options.csv) {
        // Report comes before && ok, so an earlier failure never short-circuits a later export;
        // every requested file is attempted.
        ok = Report(WriteCsvFile(state.records, state.currentLogPath, state.logFilesRead,
                                 separator)) &&
             ok;
    }
    if (options.hex) {
        // A HEX file streamed during the load is only finished here; without one, the file is
        // formed from the frame lines kept in state.
        ok = Report(hexFile != nullptr ? hexFile->Finish(state.logFilesRead)
                                       : WriteHexFile(state.frameLines, state.currentLogPath,
                                                      state.logFilesRead)) &&
             ok;
    }
    if (options.tlmRecord) {
        const RecordTexts texts =
            RecordDisplayTexts(state.records.Slot(*options.tlmRecord), separator);
        ok = Report(WriteTlmFile(texts, state.currentLogPath, state.logFilesRead)) && ok;
    }
    return ok;
}

bool TlmRecordExists(const DecodeOptions& options, const ProgramState& state, const char* source,
                     const char* usage) {
    // Only numbers above RecordCount are refused: with 29 records, 29 passes and 30 prints "--tlm
    // 30: <source> 29 records" followed by the usage.
    if (options.tlmRecord && *options.tlmRecord > state.records.RecordCount()) {
        std::fprintf(stderr, "tarvolin-decode: --tlm %d: %s %d records\n%s", *options.tlmRecord,
                     source, state.records.RecordCount(), usage);
        return false;
    }
    return true;
}

void PrintLimitsSummary(const LimitWatch& watch, const std::string& limitsFile, bool quiet) {
    const std::vector<std::string> lines = watch.SummaryLines();
    // With quiet set, a run with no record beyond the limits prints nothing.
    if (lines.empty() && !quiet) {
        std::fprintf(stderr, "limits: every record is inside the limits of %s\n",
                     limitsFile.c_str());
    }
    for (const std::string& line : lines) {
        std::fprintf(stderr, "limits: %s\n", line.c_str());
    }
}

} // namespace tarvolin
