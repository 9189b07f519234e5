// tarvolin-decode: reads KISS logs as one Open command of the window would, prints what it found
// and writes the CSV, TLM and HEX files beside the last log.
#include "app/decode_options.h"
#include "app/live_run.h"
#include "app/tool_archive.h"
#include "app/tool_features.h"
#include "app/tool_forward.h"
#include "app/tool_handoff.h"
#include "app/tool_report.h"
#include "core/limit_watch.h"
#include "core/log_loader.h"
#include "core/record_texts.h"
#include "export/export_commands.h"
#include "export/json_lines.h"
#include "live/sids_request.h"
#include "platform/tool_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarvolin;

// Printed on standard output for --help, and on standard error after any usage error. It is also
// handed to RunLive, RunArchive and TlmRecordExists, so their usage errors end with the same text.
constexpr const char* kUsage =
    "usage: tarvolin-decode [--csv] [--hex] [--tlm N] [--jsonl] [--merge] [--quiet]\n"
    "                       [--limits FILE]\n"
    "                       [--forward URL --callsign CALL --lat LAT --lon LON] LOG...\n"
    "       tarvolin-decode --kiss-tcp HOST:PORT [--record LOG] [--once]\n"
    "                       [--archive DB [--station CALL]] [same options]\n"
    "       tarvolin-decode --kiss-serial DEVICE[:BAUD] [--record LOG] [--once]\n"
    "                       [--archive DB [--station CALL]] [same options]\n"
    "       tarvolin-decode --archive DB [--station CALL] LOG...\n"
    "       tarvolin-decode --archive DB [--from TIME] [--to TIME] [--station CALL] [--coverage]\n"
    "                       [--csv] [--hex] [--tlm N] [--jsonl] [--limits FILE]\n"
    "\n"
    "Reads the logs (KISS logs, frame files or HEX files; sorted by name, upper and lower case\n"
    "alike) into one table of whole-orbit-data records and writes files beside the last log:\n"
    "  --csv       every record as semicolon-separated values (NAME.csv)\n"
    "  --hex       every frame read as a line of hex bytes, for upload (NAME.hex)\n"
    "  --tlm N     a report of record N, 1 being the first (NAME.tlm)\n"
    "  --jsonl     every record as a JSON object on a line of standard output\n"
    "  --merge     leave out samples and frames that an earlier log held already (a live\n"
    "              session remembers its last 100,000 frames)\n"
    "  --limits FILE\n"
    "              check every record against the warning and alarm limits in FILE; the\n"
    "              records beyond them are summed up on standard error, and JSON Lines name\n"
    "              them in \"limits\"\n"
    "  --forward URL --callsign CALL --lat LAT --lon LON [--norad ID] [--dry-run]\n"
    "              send every frame with a known reception time, once, to a telemetry server\n"
    "              (a SiDS form POST); --dry-run prints the requests instead\n"
    "  --password-file FILE\n"
    "              the server's password, the first line of FILE; or give it in the\n"
    "              environment variable TARVOLIN_FORWARD_PASSWORD (a password inside the URL\n"
    "              works too, but every local user can read it in the process list)\n"
    "  --kiss-tcp HOST:PORT\n"
    "              decode frames live from a KISS TCP server (a software modem), printing each\n"
    "              record as a CSV line (JSON with --jsonl) until SIGINT/SIGTERM; files are\n"
    "              written at the end, named after the recording\n"
    "  --kiss-serial DEVICE[:BAUD]\n"
    "              the same from a serial TNC (9600 baud unless given)\n"
    "  --record LOG  append every frame received to LOG as it arrives, whole (a KISS log; one\n"
    "              that ends in an unfinished frame is cut back to its last whole frame first)\n"
    "  --once      end when the connection ends, instead of connecting again\n"
    "  --archive DB\n"
    "              the mission's archive: a SQLite file (made on first use) or a server,\n"
    "              postgresql://USER@HOST/DATABASE (the password from PGPASSWORD or ~/.pgpass);\n"
    "              with LOGs, adds each sample, frame and reception once; with --kiss-tcp or\n"
    "              --kiss-serial, adds each frame as it arrives (a transaction every 2,000\n"
    "              frames or second, and at the end; a stop signal adds what came); without,\n"
    "              reads the samples of --from to --to (ISO 8601 UTC; a date alone is a whole\n"
    "              day; each end open when left out) as one table of any size, and writes the\n"
    "              files of --csv, --hex and --tlm named after the archive (mission.db:\n"
    "              mission.csv) in the current folder\n"
    "  --station CALL\n"
    "              the station that received the LOGs or the live session; in a range, only\n"
    "              its receptions\n"
    "  --coverage  per UTC day of the range, the minutes with a sample and the gaps over 10\n"
    "              minutes\n"
    "  --quiet     no summary (and in a live session, no CSV lines)\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "Exit status: 0 done; 1 a log or file could not be read or written, a live session or\n"
    "forwarding failed; 2 bad usage or a bad limits file; 3 done, and a record is beyond an\n"
    "alarm limit of --limits.\n";

// Shared by every path of the run. Run points its messages at standard error before dispatching
// when --jsonl is given, so that standard output holds only JSON objects.
ToolOutput gOutput;

// Standard output that could not be written (a full disk, a closed pipe) fails the run, as the
// user would otherwise take a cut summary for a whole one.
int FinishOutput(int status) {
    // fflush writes out what is still buffered, and ferror catches an earlier failed write whose
    // error flag stayed set even if this last flush succeeds. A failure turns status 0 into 1 but
    // leaves any other status alone, so a usage error stays 2.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "tarvolin-decode: write error: %s\n", std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}

// What the options settle without reading anything (help, version, a password that cannot be
// taken, a run handed over to the full tool): the exit status; nothing when the run goes on.
std::optional<int> AnswerWithoutReading(DecodeOptions& options, char** argv) {
    // Checked first: a status from HandOverToFullTool ends the run before the password is warned
    // of or taken.
    if (const std::optional<int> failed = HandOverToFullTool(options, argv)) {
        return *failed;
    }
    // Only a warning; the run goes on with the password in the address.
    if (AddressHoldsPassword(options.forwardUrl)) {
        std::fprintf(stderr,
                     "tarvolin-decode: warning: the address of --forward holds a password, which "
                     "every user of this machine can read in the process list; give it in %s or "
                     "--password-file instead\n",
                     kForwardPasswordVariable);
    }
    std::string error;
    // The variable may be unset, in which case getenv gives null. Because this comes before --help
    // and --version, a password that cannot be taken ends the run with 2 even when only help is
    // asked for.
    if (!TakeForwardPassword(options, std::getenv(kForwardPasswordVariable), error)) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tarvolin-decode %s\n", TARVOLIN_VERSION);
        return 0;
    }
    // Checked after --help and --version, so those still answer in a build that lacks an option.
    if (RefuseOptionNotInBuild(options)) {
        return 2;
    }
    return std::nullopt;
}

// Says what a log held nothing of, the records the full table had to drop and the frames
// skipped.
void SayAfterLog(const std::string& path, const LogStats& stats, const LogReadResult& read) {
    // The three counts summing to zero means the log gave nothing, listed, stamped or merged.
    // NoFramesText then explains why from the read result.
    if (stats.framesListed + stats.stampFrames + stats.framesMerged == 0) {
        std::fprintf(stderr, "tarvolin-decode: %s: %s\n", path.c_str(), NoFramesText(read).c_str());
    }
    // Dropped data is always said, also with --quiet.
    if (stats.recordsDropped > 0) {
        std::fprintf(
            stderr, "tarvolin-decode: %s: %llu records dropped, the table holds at most %d\n",
            path.c_str(), static_cast<unsigned long long>(stats.recordsDropped), kMaxRecords);
    }
    // An empty text means no frame was skipped, and nothing is printed.
    if (const std::string skipped = SkippedFramesText(stats); !skipped.empty()) {
        std::fprintf(stderr, "tarvolin-decode: %s: %s\n", path.c_str(), skipped.c_str());
    }
}

// Every record as a JSON object on a line of standard output, named after the log it came from
// (lastSlotOfLog: the last slot each log filled, in the order they were read).
void PrintJsonLines(const RecordTable& records,
                    const std::vector<std::pair<std::int32_t, std::string>>& lastSlotOfLog,
                    const std::vector<RecordLevels>* levels) {
    // Lines are gathered here and written in pieces, not one fwrite per record.
    std::string lines;
    // The iterator walks lastSlotOfLog in step with the slots. Each entry holds the record count
    // after its log was read, so a slot belongs to the first entry whose count reaches it.
    // Example: (3,a) (3,b) (7,c) gives slots 1 to 3 to a; slot 4 skips a and b, whose counts are
    // below 4, and gives slots 4 to 7 to c.
    auto log = lastSlotOfLog.begin();
    std::string logJson;
    for (std::int32_t slot = 1; slot <= records.RecordCount(); ++slot) {
        // The empty check loads the first log's name on slot 1. After that the name is re-encoded
        // only when a slot passes the current entry, so JsonString runs once per log. The inner
        // loop has no end check: it needs an entry whose count reaches the last slot.
        if (logJson.empty() || log->first < slot) {
            while (log->first < slot) {
                ++log;
            }
            logJson = JsonString(log->second);
        }
        // The levels vector is indexed from 0, while slots start at 1.
        AppendJsonLine(lines, records.Slot(slot), slot, logJson,
                       levels != nullptr ? &(*levels)[static_cast<std::size_t>(slot - 1)]
                                         : nullptr);
        lines.push_back('\n');
        // Writes once 1 << 20 bytes (1,048,576) have gathered, so memory does not grow with the
        // table. Write errors are not checked here; FinishOutput sees them through ferror.
        if (lines.size() >= (std::size_t{1} << 20)) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            lines.clear();
        }
    }
    // Writes the rest, which may be empty.
    std::fwrite(lines.data(), 1, lines.size(), stdout);
}

// Reads the logs into one table, prints the summary and writes the files asked for: the exit
// status.
int ReadLogs(const DecodeOptions& options, int argc, char** argv, LimitWatch* limits) {
    auto state = std::make_unique<ProgramState>();
    std::vector<std::string> logs;
    for (const std::string& log : options.logs) {
        // Made absolute before loading, so the paths the callbacks report and the path the HEX
        // file is named after are these absolute ones.
        logs.push_back(AbsolutePath(log));
    }
    LoadOptions load;
    // The HEX file is written as the frames are read, so they are never kept: the file is named
    // after the log read last, which is last in the sorted order.
    load.listFrames = false;
    // Stays null without --hex or without logs, and WriteExports then gets null.
    std::unique_ptr<StreamedHexFile> hexFile;
    if (options.hex && !logs.empty()) {
        hexFile = std::make_unique<StreamedHexFile>(SortLogPaths(logs).back());
        // Called for each listed frame while OpenLogs runs, so each frame goes to the file as it
        // is read; hexFile lives in this function, past the load.
        load.listedFrame = [&hexFile](std::span<const std::uint8_t> content) {
            hexFile->Append(content);
        };
    }
    load.mergeDuplicates = options.merge;
    std::vector<std::pair<std::int32_t, std::string>> lastSlotOfLog;
    // Captures by reference. The record count taken after each log is the last slot that log
    // filled, which PrintJsonLines uses to name each record's log.
    load.afterLog = [&](const std::string& path, const LogStats& stats, const LogReadResult& read) {
        lastSlotOfLog.emplace_back(state->records.RecordCount(), path);
        SayAfterLog(path, stats, read);
    };
    std::vector<ReceivedFrame> toForward;
    if (!options.forwardUrl.empty()) {
        // Copies each frame's bytes with its reception time in ms. They are forwarded only after
        // the whole load and the exports.
        load.receivedFrame = [&toForward](std::span<const std::uint8_t> frame, std::int64_t ms) {
            toForward.push_back({{frame.begin(), frame.end()}, ms});
        };
    }
    const LoadReport report = OpenLogs(*state, logs, load);
    // Printed before the failure check, so a load that stopped at an unreadable log still shows
    // what was read up to it.
    if (!options.quiet) {
        gOutput.PrintSummary("logs read:                " + std::to_string(report.logsRead),
                             report.stats, *state, options.merge);
    }
    if (report.failed) {
        std::fprintf(stderr, "tarvolin-decode: %s could not be read: %s\n",
                     report.failedPath.c_str(), report.reason.c_str());
        return 1;
    }
    // A --tlm number past the table ends the run with 2 before any JSON Lines or export is
    // written.
    if (!TlmRecordExists(options, *state, "the logs hold", kUsage)) {
        return 2;
    }
    // The levels of the records, checked once: the JSON Lines and the summary share them.
    std::vector<RecordLevels> levels;
    // Left empty without --limits; PrintJsonLines then gets a null pointer instead.
    if (limits != nullptr) {
        levels = limits->TallyTable(state->records);
    }
    if (options.jsonl) {
        PrintJsonLines(state->records, lastSlotOfLog, limits != nullptr ? &levels : nullptr);
    }
    bool ok = gOutput.WriteExports(options, *state, hexFile.get());
    if (!options.forwardUrl.empty()) {
        // The forwarding call is placed before `&& ok`, so it runs even when an export failed.
        ok = ForwardReceivedFrames(options, toForward, gOutput, argc, argv) && ok;
    }
    if (limits != nullptr) {
        PrintLimitsSummary(*limits, options.limitsFile, options.quiet);
    }
    // A write or forwarding failure (1) outranks an alarm, so an alarm together with a failed CSV
    // file gives 1. An alarm alone gives kExitAlarm, and otherwise the status is 0.
    return !ok ? 1 : limits != nullptr && limits->AnyAlarm() ? kExitAlarm : 0;
}

int Run(int argc, char** argv) {
    std::string error;
    auto options = ParseDecodeOptions(ToolArguments(argc, argv), error);
    // A parse failure prints the error followed by the usage, and exits 2.
    if (!options) {
        std::fprintf(stderr, "tarvolin-decode: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (const std::optional<int> status = AnswerWithoutReading(*options, argv)) {
        return *status;
    }
    std::optional<LimitWatch> limits;
    if (!options->limitsFile.empty()) {
        // A limits file that cannot be read or parsed is a usage error (2), raised before anything
        // is read or connected.
        LimitsReading reading = ReadLimitsFile(options->limitsFile);
        if (!reading.limits) {
            std::fprintf(stderr, "tarvolin-decode: %s\n", reading.error.c_str());
            return 2;
        }
        limits.emplace(std::move(*reading.limits));
    }
    // Points into limits, which lives until Run returns, so the pointer outlives every path below.
    LimitWatch* watch = limits ? &*limits : nullptr;
    if (options->jsonl) {
        gOutput.messages = stderr; // standard output carries the records
    }
    // Live comes before the archive, so --kiss-tcp with --archive runs a live session that is
    // given the archive option. The archive comes before plain logs, so --archive with LOGs
    // imports them rather than reading them.
    if (options->Live()) {
        return RunLive(*options, gOutput, kUsage, argc, argv, watch);
    }
    if (!options->archive.empty()) {
        return RunArchive(*options, gOutput, kUsage, watch);
    }
    return ReadLogs(*options, argc, argv, watch);
}

} // namespace

int main(int argc, char** argv) {
    // Runs before anything else in the process.
    PrepareToolProcess();
    try {
        // Every status Run returns passes through FinishOutput, help and version included. Only
        // bad_alloc is caught, and that path exits 1 without FinishOutput.
        return FinishOutput(Run(argc, argv));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tarvolin-decode: not enough memory\n");
        return 1;
    }
}
