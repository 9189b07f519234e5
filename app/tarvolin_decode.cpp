// tarvolin-decode: reads KISS logs as one Open command of the window would, prints what it found
// and writes the CSV, TLM and HEX files beside the last log.
#include "app/decode_options.h"
#include "core/log_loader.h"
#include "core/mission_time.h"
#include "core/record_texts.h"
#include "export/export_commands.h"
#include "export/json_lines.h"
#include "live/frame_forwarder.h"
#include "live/sids_request.h"
#include "platform/decimal_separator.h"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace tarvolin;

constexpr const char* kUsage =
    "usage: tarvolin-decode [--csv] [--hex] [--tlm N] [--jsonl] [--merge] [--quiet]\n"
    "                       [--forward URL --callsign CALL --lat LAT --lon LON] LOG...\n"
    "\n"
    "Reads the logs (KISS logs, frame files or HEX files; sorted by name, upper and lower case\n"
    "alike) into one table of whole-orbit-data records and writes files beside the last log:\n"
    "  --csv       every record as semicolon-separated values (NAME.csv)\n"
    "  --hex       every frame read as a line of hex bytes, for upload (NAME.hex)\n"
    "  --tlm N     a report of record N, 1 being the first (NAME.tlm)\n"
    "  --jsonl     every record as a JSON object on a line of standard output\n"
    "  --merge     leave out samples and frames that an earlier log held already\n"
    "  --forward URL --callsign CALL --lat LAT --lon LON [--norad ID] [--dry-run]\n"
    "              send every frame with a known reception time, once, to a telemetry server\n"
    "              (a SiDS form POST); --dry-run prints the requests instead\n"
    "  --quiet     no summary\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

// The path from the root as the kernel will follow it: no lexical clean-up, which would read
// "link/.." as "." where the kernel goes to the link target's parent. A path that would grow
// beyond the system's limit stays relative, so a log deep down can still be read.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    return error || absolute.size() >= PATH_MAX ? path : absolute;
}

void PrintSummary(std::FILE* out, const LoadReport& report, const ProgramState& state,
                  bool merged) {
    const auto& stats = report.stats;
    std::fprintf(out, "logs read:                %d\n", report.logsRead);
    std::fprintf(out, "frames listed:            %llu\n",
                 static_cast<unsigned long long>(stats.framesListed));
    std::fprintf(out, "stamp frames:             %llu\n",
                 static_cast<unsigned long long>(stats.stampFrames));
    std::fprintf(out, "whole-orbit-data frames:  %llu\n",
                 static_cast<unsigned long long>(stats.wodFrames));
    std::fprintf(out, "records stored:           %d\n", state.records.RecordCount());
    std::fprintf(out, "records dropped at the 50,000 limit: %llu\n",
                 static_cast<unsigned long long>(stats.recordsDropped));
    if (stats.linesSkipped > 0) {
        std::fprintf(out, "lines without a frame:    %llu\n",
                     static_cast<unsigned long long>(stats.linesSkipped));
    }
    if (merged) {
        std::fprintf(out, "duplicates dropped:       %llu records, %llu frames\n",
                     static_cast<unsigned long long>(stats.recordsMerged),
                     static_cast<unsigned long long>(stats.framesMerged));
        std::fprintf(out, "records sharing a time with other values (kept): %llu\n",
                     static_cast<unsigned long long>(stats.recordConflicts));
    }
    if (const auto range = RecordTimeRange(state.records)) {
        std::fprintf(out, "time span:                %s -> %s\n",
                     RecordTimeText(range->first).c_str(), RecordTimeText(range->second).c_str());
    } else {
        std::fprintf(out, "time span:                no records\n");
    }
}

// With --jsonl standard output holds the records alone; everything else goes to stderr.
std::FILE* gMessages = stdout;

bool Report(const ExportOutcome& outcome) {
    std::FILE* stream = outcome.written ? gMessages : stderr;
    std::fprintf(stream, "%s%s\n",
                 outcome.written ? "" : "tarvolin-decode: ", outcome.status.c_str());
    return outcome.written;
}

// Standard output that could not be written (a full disk, a closed pipe) fails the run, as the
// user would otherwise take a cut summary for a whole one.
int FinishOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "tarvolin-decode: write error: %s\n", std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}

bool Forward(const DecodeOptions& options, const std::vector<ReceivedFrame>& frames, int argc,
             char** argv) {
    const StationSettings station{options.callsign, options.latitude, options.longitude,
                                  options.noradId};
    if (options.dryRun) {
        for (const ReceivedFrame& frame : frames) {
            std::fprintf(gMessages, "POST %s\n%s\n", UrlForDisplay(options.forwardUrl).c_str(),
                         SidsFormBody(station, frame).c_str());
        }
        return true;
    }
    ForwardLedger ledger(ForwardLedger::DefaultPath());
    if (!ledger.Loaded()) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", ledger.Error().c_str());
        return false;
    }
    QCoreApplication application(argc, argv); // Qt Network needs one
    const ForwardReport report = ForwardFrames(options.forwardUrl, station, frames, ledger);
    std::fprintf(gMessages, "frames forwarded:         %zu (%zu sent before)\n", report.sent,
                 report.sentBefore);
    if (!report.error.empty()) {
        std::fprintf(stderr,
                     "tarvolin-decode: %zu frames could not be forwarded to %s: %s; they are sent "
                     "on the next run\n",
                     report.notSent, UrlForDisplay(options.forwardUrl).c_str(),
                     report.error.c_str());
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    std::string error;
    const auto options = ParseDecodeOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "tarvolin-decode: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("tarvolin-decode %s\n", TARVOLIN_VERSION);
        return 0;
    }

    auto state = std::make_unique<ProgramState>();
    std::vector<std::string> logs;
    for (const std::string& log : options->logs) {
        logs.push_back(AbsolutePath(log));
    }
    if (options->jsonl) {
        gMessages = stderr;
    }
    LoadOptions load;
    load.listFrames = options->hex; // only the HEX file needs the frames kept
    load.mergeDuplicates = options->merge;
    // Which log each record came from: the last slot each log filled.
    std::vector<std::pair<std::int32_t, std::string>> lastSlotOfLog;
    load.afterLog = [&](const std::string& path, const LogStats& stats) {
        lastSlotOfLog.emplace_back(state->records.RecordCount(), path);
        if (stats.framesListed + stats.stampFrames + stats.framesMerged == 0) {
            std::fprintf(stderr, "tarvolin-decode: %s: no frames found\n", path.c_str());
        }
        // Dropped data is always said, also with --quiet.
        if (stats.recordsDropped > 0) {
            std::fprintf(
                stderr, "tarvolin-decode: %s: %llu records dropped, the table holds at most %d\n",
                path.c_str(), static_cast<unsigned long long>(stats.recordsDropped), kMaxRecords);
        }
    };
    std::vector<ReceivedFrame> toForward;
    if (!options->forwardUrl.empty()) {
        load.receivedFrame = [&toForward](std::span<const std::uint8_t> frame, std::int64_t ms) {
            toForward.push_back({{frame.begin(), frame.end()}, ms});
        };
    }
    const LoadReport report = OpenLogs(*state, logs, load);
    if (!options->quiet) {
        PrintSummary(gMessages, report, *state, options->merge);
    }
    if (report.failed) {
        std::fprintf(stderr, "tarvolin-decode: %s could not be read: %s\n",
                     report.failedPath.c_str(), report.reason.c_str());
        return 1;
    }
    if (options->tlmRecord && *options->tlmRecord > state->records.RecordCount()) {
        std::fprintf(stderr, "tarvolin-decode: --tlm %d: the logs hold %d records\n%s",
                     *options->tlmRecord, state->records.RecordCount(), kUsage);
        return 2;
    }

    if (options->jsonl) {
        std::string lines;
        auto log = lastSlotOfLog.begin();
        std::string logJson;
        for (std::int32_t slot = 1; slot <= state->records.RecordCount(); ++slot) {
            if (logJson.empty() || log->first < slot) {
                while (log->first < slot) {
                    ++log;
                }
                logJson = JsonString(log->second);
            }
            AppendJsonLine(lines, state->records.Slot(slot), slot, logJson);
            lines.push_back('\n');
            if (lines.size() >= (std::size_t{1} << 20)) {
                std::fwrite(lines.data(), 1, lines.size(), stdout);
                lines.clear();
            }
        }
        std::fwrite(lines.data(), 1, lines.size(), stdout);
    }

    const char separator = SystemDecimalSeparator();
    bool ok = true;
    if (options->csv) {
        ok = Report(WriteCsvFile(state->records, state->currentLogPath, state->logFilesRead,
                                 separator)) &&
             ok;
    }
    if (options->hex) {
        ok = Report(WriteHexFile(state->frameLines, state->currentLogPath, state->logFilesRead)) &&
             ok;
    }
    if (options->tlmRecord) {
        const RecordTexts texts =
            RecordDisplayTexts(state->records.Slot(*options->tlmRecord), separator);
        ok = Report(WriteTlmFile(texts, state->currentLogPath, state->logFilesRead)) && ok;
    }
    if (!options->forwardUrl.empty()) {
        ok = Forward(*options, toForward, argc, argv) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, reported like any write error, instead of
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return FinishOutput(Run(argc, argv));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tarvolin-decode: not enough memory\n");
        return 1;
    }
}
