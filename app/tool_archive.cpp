/*
 * Handles the --archive side of tarvolin-decode: it either imports named logs into an archive
 * store, or reads a time range of stored samples back out as a summary, JSON Lines, limit checks,
 * coverage lines and CSV, HEX and TLM files. RunArchive checks --station and, for an import,
 * starts watching stop signals before the archive is opened. It opens the store read-only when no
 * logs are given, then passes it to Import or ReadArchiveRange. A range is read in one streaming
 * pass through RangePass, with CSV and JSON Lines flushed in pieces of about 1 MiB, while HEX
 * takes a second read of the frames. OpenLiveArchive wraps a BackgroundImporter for live sessions.
 */
#include "app/tool_archive.h"

#include "archive/archive_read.h"
#include "archive/archive_store.h"
#include "archive/archive_time.h"
#include "archive/background_importer.h"
#include "archive/coverage.h"
#include "archive/log_import.h"
#include "core/log_loader.h"
#include "core/record_texts.h"
#include "core/time_text.h"
#include "export/csv_export.h"
#include "export/export_commands.h"
#include "export/export_paths.h"
#include "export/json_lines.h"
#include "export/tlm_report.h"
#include "platform/clock.h"
#include "platform/decimal_separator.h"
#include "platform/file_access.h"
#include "platform/stop_signals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdio_ext.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {
namespace {

// 1 << 20 bytes (1,048,576): the size at which the CSV, HEX and JSON Lines buffers are written
// out.
constexpr std::size_t kOutputPiece = std::size_t{1} << 20;

// As --forward warns of its own.
void WarnOfPasswordInAddress(const std::string& location) {
    // Only warns; the archive is still opened with that address.
    if (LocationHoldsPassword(location)) {
        std::fprintf(stderr, "tarvolin-decode: warning: the address of --archive holds a password, "
                             "which every user of this machine can read in the process list; give "
                             "it in PGPASSWORD or ~/.pgpass instead\n");
    }
}

// Whether SIGINT or SIGTERM has arrived since the watching began.
bool StopRequested() {
    // A negative descriptor means signals are not being watched, so the answer is false. Reading
    // consumes the byte, so a later call does not see the same signal again; Import keeps its own
    // flag for that reason.
    const int descriptor = StopSignalDescriptor();
    char byte = 0;
    return descriptor >= 0 && ::read(descriptor, &byte, 1) > 0;
}

int Import(const DecodeOptions& options, ArchiveStore& store, const std::string& station) {
    // Once set, the flag stays set, so every callback after a stop keeps answering false.
    bool stopped = false;
    const auto goOn = [&stopped] {
        stopped = stopped || StopRequested();
        return !stopped;
    };
    // The callbacks below all return goOn, which lets ImportLogs stop between logs and during
    // progress. importedMs is taken once, so every reception of this import carries the same
    // import time.
    LogImportOptions import;
    import.station = station;
    import.importedMs = NowMs();
    import.beforeLog = [&](const std::string&) { return goOn();
};
import.progress = [&](std::uint64_t, std::uint64_t) { return goOn();
}; // namespace
import.afterLog = [&](const std::string& path, const LogStats& stats, const LogReadResult& read) {
    // The "no frames" text is said only for a log that was read fully and not stopped, so a failed
    // or interrupted log is not also called empty. Unlike SayAfterLog, merged frames are not
    // counted here.
    if (stats.framesListed + stats.stampFrames == 0 && read.ok && !read.stopped) {
        std::fprintf(stderr, "tarvolin-decode: %s: %s\n", path.c_str(), NoFramesText(read).c_str());
} // namespace tarvolin
// An empty text means no frame was skipped.
if (const std::string skipped = SkippedFramesText(stats); !skipped.empty()) {
    std::fprintf(stderr, "tarvolin-decode: %s: %s\n", path.c_str(), skipped.c_str());
}
}
;
std::vector<std::string> logs;
for (const std::string& log : options.logs) {
    logs.push_back(AbsolutePath(log));
}
const LogImportResult result = ImportLogs(store, std::move(logs), import);
// Called once more after the import, so a signal that arrived during its last step still counts as
// a stop.
goOn();
// The counts go to standard output in every case, also when the import was stopped or failed.
std::printf("%s\n", ImportCountsText(result.counts).c_str());
// A stop also ends a wait for the archive, whose error then only says that.
if (stopped) {
    std::fprintf(stderr, "tarvolin-decode: the import was stopped by a signal; what was "
                         "added before stays, and the same command adds the rest\n");
    return 1;
}
if (!result.error.empty()) {
    std::fprintf(stderr,
                 "tarvolin-decode: %s; what was added before stays, and the same command "
                 "adds the rest\n",
                 result.error.c_str());
    return 1;
}
if (result.report.failed) {
    std::fprintf(stderr, "tarvolin-decode: %s could not be read: %s\n",
                 result.report.failedPath.c_str(), result.report.reason.c_str());
    return 1;
}
return 0;
}

// Everything a range read needs. The store is a reference and must outlive the read, logPath is
// the path the exported files are named after, and archiveFiles is handed to every export written.
struct RangeRead {
    ArchiveStore& store;
    FrameQuery query;
    std::string logPath; // what the files are named after
    std::vector<FileId> archiveFiles;
};

// Writes one file of the range; false when it could not be written (said on stderr).
bool WriteRangeFile(const RangeRead& range, const ToolOutput& output, const std::string& path,
                    const std::function<bool(AtomicFileWriter&, std::string& error)>& produce) {
    // produce fills readError when the archive read fails. Such a failure prints its own message
    // and returns false; any other outcome goes to output.Report, whose answer is the result.
    std::string readError;
    const ExportOutcome outcome =
        WriteExportFile(path, range.logPath, range.archiveFiles,
                        [&](AtomicFileWriter& writer) { return produce(writer, readError); });
    if (!outcome.written && !readError.empty()) {
        std::fprintf(stderr, "tarvolin-decode: %s could not be written: %s\n", path.c_str(),
                     readError.c_str());
        return false;
    }
    return output.Report(outcome);
}

bool WriteRangeHex(const RangeRead& range, const ToolOutput& output) {
    // Each stored frame becomes one line of text, written out once the buffer reaches
    // kOutputPiece. After one failed write the callback keeps returning false, which ends the
    // read. The file counts as produced only when the read, every piece and the final remainder
    // all succeed.
    return WriteRangeFile(range, output, HexPathFor(range.logPath),
                          [&](AtomicFileWriter& writer, std::string& error) {
                              std::string text;
                              bool written = true;
                              const bool read = ReadRangeFrames(
                                  range.store, range.query,
                                  [&](std::span<const std::uint8_t> bytes) {
                                      AppendArchivedFrameLine(text, bytes);
                                      if (text.size() >= kOutputPiece) {
                                          written = writer.Write(text);
                                          text.clear();
                                      }
                                      return written;
                                  },
                                  error);
                              return read && written && writer.Write(text);
                          });
}

// The range that --station, --from and --to ask for; nothing when a time is not one (said on
// stderr).
std::optional<FrameQuery> RangeQuery(const DecodeOptions& options,
                                     const std::optional<std::string>& station, const char* usage) {
    // The defaults leave both ends open: from 0, the mission epoch that the message below names as
    // 2000-01-01T00:00:00Z, up to the largest int32.
    FrameQuery query;
    query.station = station;
    query.from = 0;
    query.to = std::numeric_limits<std::int32_t>::max();
    // Both bounds are parsed the same way. --to is parsed with endOfDay set, so "--to 2018-03-10"
    // reaches the end of that day instead of its first instant.
    for (const auto& [text, bound, name, endOfDay] :
         {std::tuple{&options.from, &query.from, "--from", false},
          std::tuple{&options.to, &query.to, "--to", true}}) {
        if (text->empty()) {
            continue;
        }
        const auto time = ParseRangeTime(*text, endOfDay);
        if (!time) {
            std::fprintf(stderr,
                         "tarvolin-decode: %s needs a time in ISO 8601 UTC (2018-03-10 or "
                         "2018-03-10T12:26:40Z), not \"%s\"\n%s",
                         name, text->c_str(), usage);
            return std::nullopt;
        }
        if (*time < 0) {
            // Clamped to the epoch, it would read the samples of the clock's reset to 2000.
            std::fprintf(stderr,
                         "tarvolin-decode: %s %s lies before the mission's time begins "
                         "(2000-01-01T00:00:00Z); the archive holds no sample before it\n%s",
                         name, text->c_str(), usage);
            return std::nullopt;
        }
        *bound = static_cast<std::int32_t>(*time);
    }
    // Equal bounds are allowed; only --from after --to is refused, with 2.
    if (query.from > query.to) {
        std::fprintf(stderr, "tarvolin-decode: --from lies after --to\n%s", usage);
        return std::nullopt;
    }
    return query;
}

// The days that --coverage covers: those asked for, or those the archive holds; false when the
// archive could not say (said on stderr).
bool StartCoverage(const DecodeOptions& options, const RangeRead& range,
                   std::optional<Coverage>& coverage) {
    // Without --coverage the optional stays empty and no day lines are printed.
    if (!options.coverage) {
        return true;
    }
    std::string error;
    std::optional<std::pair<std::int32_t, std::int32_t>> stored;
    // stored stays empty when the archive holds no sample for the station.
    if (!range.store.TimeSpan(range.query.station, stored, error)) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", error.c_str());
        return false;
    }
    // An end left open takes the archive's own span, and a given end keeps the query's bound.
    // Example: --from given, no --to, archive span (100, 900) gives from = the query's bound and
    // to = 900.
    const std::int32_t from = options.from.empty() && stored ? stored->first : range.query.from;
    const std::int32_t to = options.to.empty() && stored ? stored->second : range.query.to;
    // No coverage is made when the archive holds nothing and one end is open. max keeps the end
    // from lying before the start: --from 1000 with an archive ending at 900 gives (1000, 1000).
    if (stored || (!options.from.empty() && !options.to.empty())) {
        coverage.emplace(from, std::max(from, to));
    }
    return true;
}

// One pass over the range for the summary, the JSON Lines, the limits, the coverage, the TLM
// record and the CSV file, which is named only once everything else went well.
struct RangePass {
    // The CSV file is opened and its header line put in the buffer at once, with CRLF line ends
    // like every record line.
    RangePass(const DecodeOptions& asked, const RangeRead& range, LimitWatch* limitWatch)
        : options(asked), limits(limitWatch), separator(SystemDecimalSeparator()) {
        if (options.csv) {
            csv.emplace(CsvPathFor(range.logPath), range.logPath);
            csvText = CsvHeaderLine() + "\r\n";
        }
    }

    // False once standard output could not be written: the rest is not read.
    bool Take(const TlmRecord& record, std::string_view source) {
        // records is also the 1-based number of this record, used for --tlm N and for the JSON
        // Lines.
        ++records;
        if (csv) {
            AppendCsvRecordLine(csvText, record, separator);
            csvText.append("\r\n");
            if (csvText.size() >= kOutputPiece) {
                csv->Write(csvText); // a failure is said when the file is finished
                csvText.clear();
            }
        }
        // first is the time of the first record taken and second that of the latest, in the order
        // ReadRange passes them.
        span = span ? std::pair{span->first, record.time} : std::pair{record.time, record.time};
        if (options.tlmRecord && records == *options.tlmRecord) {
            tlmRecord = record;
        }
        if (coverage) {
            coverage->Add(record.time);
        }
        // The levels stay zero without --limits, and the JSON Lines then get a null pointer.
        RecordLevels levels{};
        if (limits != nullptr) {
            limits->Tally(record, levels);
        }
        if (options.jsonl) {
            // The source is re-encoded only when it changes from the record before. lastSource is
            // a copy, so it does not depend on the view outliving the callback.
            if (sourceJson.empty() || source != lastSource) {
                lastSource = source;
                sourceJson = JsonString(source);
            }
            AppendJsonLine(lines, record, static_cast<std::int32_t>(records), sourceJson,
                           limits != nullptr ? &levels : nullptr);
            lines.push_back('\n');
            if (lines.size() >= kOutputPiece) {
                // A false result ends ReadRange at once.
                return FlushLines();
            }
        }
        return true;
    }

    bool FlushLines() {
        // errno is kept only on failure, and the buffer is cleared either way. Once a write fails,
        // outputError stays non-zero and every later flush returns false.
        if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() ||
            std::ferror(stdout) != 0) {
            outputError = errno;
        }
        lines.clear();
        return outputError == 0;
    }

    // The coverage lines are printed even with --quiet, which only leaves out the summary lines.
    void PrintSummary(const ToolOutput& output, const ArchiveStore& store) const {
        if (!options.quiet) {
            std::fprintf(output.messages, "archive:                  %s\n", store.Name().c_str());
            std::fprintf(output.messages, "records in the range:     %lld\n",
                         static_cast<long long>(records));
            if (span) {
                std::fprintf(output.messages, "time span:                %s -> %s\n",
                             RecordTimeText(span->first).c_str(),
                             RecordTimeText(span->second).c_str());
            } else {
                std::fprintf(output.messages, "time span:                no records\n");
            }
        }
        if (coverage) {
            for (const std::string& line : coverage->DayLines()) {
                std::fprintf(output.messages, "%s\n", line.c_str());
            }
        }
    }

    // The CSV, HEX and TLM files asked for; false when one could not be written.
    bool WriteFiles(const RangeRead& range, const ToolOutput& output) {
        bool ok = true;
        if (csv) {
            // Writes the buffered rest before Finish, which reports the file's outcome.
            csv->Write(csvText);
            ok = output.Report(csv->Finish(range.archiveFiles)) && ok;
        }
        if (options.hex) {
            // HEX takes its own second read of the frames in the range.
            ok = WriteRangeHex(range, output) && ok;
        }
        if (tlmRecord) {
            ok = output.Report(WriteTlmFile(RecordDisplayTexts(*tlmRecord, separator),
                                            range.logPath, range.archiveFiles)) &&
                 ok;
        }
        return ok;
    }

    const DecodeOptions& options;
    LimitWatch* limits;
    char separator;
    std::int64_t records = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> span;
    std::optional<TlmRecord> tlmRecord;
    std::optional<Coverage> coverage;
    std::string lines;   // JSON Lines not yet written
    int outputError = 0; // errno of a failed write to standard output
    std::string sourceJson;
    std::string lastSource;
    std::optional<StreamedExportFile> csv;
    std::string csvText;
};

int ReadArchiveRange(const DecodeOptions& options, const ToolOutput& output, const char* usage,
                     LimitWatch* limits, ArchiveStore& store,
                     const std::optional<std::string>& station) {
    const std::optional<FrameQuery> query = RangeQuery(options, station, usage);
    if (!query) {
        return 2;
    }
    // The files are named after the archive's export stem made absolute; as the usage text shows,
    // mission.db gives mission.csv in the current folder.
    RangeRead range{store, *query, AbsolutePath(ArchiveExportStem(options.archive)), {}};
    // A server location has no local file, so archiveFiles stays empty.
    if (!IsServerLocation(options.archive)) {
        if (const auto file = FileIdOf(options.archive)) {
            range.archiveFiles.push_back(*file);
        }
    }
    std::optional<Coverage> coverage;
    if (!StartCoverage(options, range, coverage)) {
        return 1;
    }
    RangePass pass(options, range, limits);
    // Moved in after construction, before the first record is taken.
    pass.coverage = std::move(coverage);
    std::string error;
    const bool read = ReadRange(
        store, range.query,
        [&pass](const TlmRecord& record, std::string_view source) {
            return pass.Take(record, source);
        },
        error);
    // A failed write to standard output is reported before any read error, since the read may have
    // stopped because Take returned false.
    if (!pass.FlushLines()) {
        std::fprintf(stderr, "tarvolin-decode: write error: %s\n", std::strerror(pass.outputError));
        // Said once: what is left in the buffer goes nowhere.
        __fpurge(stdout);
        // Clears the error flag, so FinishOutput in main does not report the same failure again;
        // the status here is already 1.
        std::clearerr(stdout);
        return 1;
    }
    if (!read) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", error.c_str());
        return 1;
    }
    pass.PrintSummary(output, store);
    // Only now is the record count known, so a --tlm N past the range exits 2 after the summary
    // and before any file is written. Example: --tlm 5 over 3 records says "--tlm 5: the range
    // holds 3 records".
    if (options.tlmRecord && !pass.tlmRecord) {
        std::fprintf(stderr, "tarvolin-decode: --tlm %d: the range holds %lld records\n%s",
                     *options.tlmRecord, static_cast<long long>(pass.records), usage);
        return 2;
    }
    const bool ok = pass.WriteFiles(range, output);
    if (limits != nullptr) {
        PrintLimitsSummary(*limits, options.limitsFile, options.quiet);
    }
    // As in ReadLogs: a failed file gives 1 before an alarm gives kExitAlarm.
    return !ok ? 1 : limits != nullptr && limits->AnyAlarm() ? kExitAlarm : 0;
}

} // namespace

int RunArchive(const DecodeOptions& options, const ToolOutput& output, const char* usage,
               LimitWatch* limits) {
    std::optional<std::string> station;
    if (!options.station.empty()) {
        // ArchiveStationCall yields nothing for a call that is not 1 to 20 letters, digits, "-" or
        // "/", which exits 2.
        station = ArchiveStationCall(options.station);
        if (!station) {
            std::fprintf(stderr,
                         "tarvolin-decode: --station needs a call sign of 1 to 20 letters, "
                         "digits, \"-\" and \"/\", not \"%s\"\n%s",
                         options.station.c_str(), usage);
            return 2;
        }
    }
    WarnOfPasswordInAddress(options.archive);
    std::string error;
    // An import watches SIGINT and SIGTERM from before the archive is opened, so that a stop
    // always ends it in order.
    const bool watching = !options.logs.empty() && WatchStopSignals(error);
    ArchiveAccess access;
    // Reading a range never writes, so the store opens read-only whenever no logs are given. If
    // watching fails, the import runs with no stop descriptor.
    access.readOnly = options.logs.empty();
    access.stopDescriptor = watching ? StopSignalDescriptor() : -1;
    auto store = OpenArchive(options.archive, error, access);
    if (!store) {
        std::fprintf(stderr, "tarvolin-decode: %s\n", error.c_str());
        return 1;
    }
    if (!options.logs.empty()) {
        // Without --station the import gets an empty station.
        const int status = Import(options, *store, station.value_or(std::string{}));
        store.reset(); // closed while a stop signal still cannot cut it short
        // Watching ends only after the store is closed, so a signal during the close is still
        // taken in order.
        if (watching) {
            StopWatchingSignals();
        }
        return status;
    }
    return ReadArchiveRange(options, output, usage, limits, *store, station);
}

namespace {

// Adapts BackgroundImporter to the LiveArchive calls of a live session: Add for each frame and
// Finish at the end.
class ToolLiveArchive : public LiveArchive {
  public:
    ToolLiveArchive(std::string location, BackgroundImporter::Options options)
        : importer_(std::move(location), std::move(options)) {}

    void Add(std::span<const std::uint8_t> content, const FrameBuffer& buffer,
             std::optional<std::int64_t> receivedMs) override {
        // A frame for which ArchiveFrameOf gives nothing is not passed to the importer.
        if (auto frame = ArchiveFrameOf(content, buffer, receivedMs)) {
            importer_.Add(std::move(*frame));
        }
    }

    // importer_.Finish() is called first, then the counts go to standard error, which leaves
    // standard output to the session's records. The result is true only with no importer error and
    // no frame left out.
    bool Finish() override {
        importer_.Finish();
        std::fprintf(stderr, "%s\n", ImportCountsText(importer_.Counts()).c_str());
        const std::string error = importer_.Error();
        const std::uint64_t leftOut = importer_.FramesLeftOut();
        if (!error.empty()) {
            std::fprintf(stderr, "tarvolin-decode: %s\n", error.c_str());
        }
        if (leftOut > 0) {
            std::fprintf(stderr,
                         "tarvolin-decode: %llu frames were not added to the archive; the "
                         "recording holds them, and adding it with --archive adds them\n",
                         static_cast<unsigned long long>(leftOut));
        }
        return error.empty() && leftOut == 0;
    }

  private:
    BackgroundImporter importer_;
};

} // namespace

std::unique_ptr<LiveArchive> OpenLiveArchive(const DecodeOptions& options,
                                             const std::string& source, const char* usage,
                                             bool& usageError) {
    // usageError is reset on entry and set only for a bad --station. A null result therefore
    // always comes with usageError true.
    usageError = false;
    WarnOfPasswordInAddress(options.archive);
    BackgroundImporter::Options importOptions;
    if (!options.station.empty()) {
        const auto station = ArchiveStationCall(options.station);
        if (!station) {
            std::fprintf(stderr,
                         "tarvolin-decode: --station needs a call sign of 1 to 20 letters, "
                         "digits, \"-\" and \"/\", not \"%s\"\n%s",
                         options.station.c_str(), usage);
            usageError = true;
            return nullptr;
        }
        importOptions.station = *station;
    }
    importOptions.source = source;
    // Taken once, so every frame of the live session carries the session's start as its import
    // time.
    importOptions.importedMs = NowMs();
    // Said at once; the session goes on (its link never waits for the archive), and the
    // recording keeps the frames.
    importOptions.onProblem = [](const std::string& problem) {
        std::fprintf(stderr,
                     "tarvolin-decode: %s; the session goes on, the recording holds the "
                     "frames\n",
                     problem.c_str());
    };
    // The importer is made with the archive's location and the options gathered above.
    return std::make_unique<ToolLiveArchive>(options.archive, std::move(importOptions));
}

} // namespace tarvolin
