// The tool's archive: adding logs to a SQLite archive and reading ranges of it, as a user would.
#include "archive_tool_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace tarvolin {
namespace {

using testing::ReadText;
using testing::TempDir;

TEST(ArchiveTool, ImportAgainAddsOnlyNewReceptions) {
    TempDir dir;
    WriteLog(dir / "a.kss", 3, kStart);
    WriteLog(dir / "b.kss", 2, kStart + 3 * kFrameSeconds);
    struct Step {
        std::vector<std::string> args;
        Added added;
    } const steps[] = {
        {{"a.kss", "b.kss"}, {145, 0, 0, 7, 7}}, // 5 telemetry frames, 2 beacons
        {{"b.kss", "a.kss"}, {0, 145, 0, 0, 0}},
        {{"--station", "qr5tv", "a.kss"}, {0, 87, 0, 0, 4}},
        {{"--station", "QR5TV", "a.kss"}, {0, 87, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        std::vector<std::string> args = {"--archive", "mission.db"};
        args.insert(args.end(), step.args.begin(), step.args.end());
        const ToolRun run = RunTool(dir, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ImportLine(run.out), step.added) << step.args.back();
    }
    EXPECT_EQ(RecordsInArchive(dir, "mission.db"), 145);
}

TEST(ArchiveTool, KeepsEverySampleBeyondTheTableLimit) {
    TempDir dir;
    WriteLog(dir / "season.kss", 1800, kStart); // 52,200 samples
    const ToolRun run = RunTool(dir, {"--archive", "mission.db", "season.kss"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ImportLine(run.out).samples, 52200);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(RecordsInArchive(dir, "mission.db"), 52200);
}

// A log whose last frame lost its closing FEND (a write cut short) adds that frame and its
// reception to no archive, nor samples the table would not keep; the import says it was skipped,
// and the whole log added later adds the frame.
TEST(ArchiveTool, ALastFrameCutShortIsNotArchived) {
    TempDir dir;
    WriteLog(dir / "whole.kss", 3, kStart);
    std::string log = ReadText(dir / "whole.kss");
    ASSERT_EQ(log.back(), '\xC0');
    log.pop_back(); // the last frame, whole-orbit data, without its closing FEND
    testing::WriteBytes(dir / "cut.kss", testing::Bytes(log.begin(), log.end()));
    const ToolRun cut = RunTool(dir, {"--archive", "m.db", "cut.kss"});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.err.find(dir / "cut.kss: 1 frame skipped: 1 cut short at the log's end"),
              std::string::npos)
        << cut.err;
    const Added fromCut = ImportLine(cut.out);
    const ToolRun whole = RunTool(dir, {"--archive", "m.db", "whole.kss"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    const Added fromWhole = ImportLine(whole.out);
    EXPECT_EQ(fromWhole.frames, 1);
    EXPECT_EQ(fromCut.samples + fromWhole.samples, 3 * kSamplesPerFrame);
}

// A sample of the same time with other values is kept and counted, as --merge counts it.
TEST(ArchiveTool, ConflictingSamplesAreKeptAndCounted) {
    TempDir dir;
    WriteLog(dir / "a.kss", 1, kStart, "TRV1", 1);
    WriteLog(dir / "b.kss", 1, kStart, "TRV1", 2); // other values at the same times
    const ToolRun merged = RunTool(dir, {"--merge", "a.kss", "b.kss"});
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "a.kss"}).exitCode, 0);
    const ToolRun run = RunTool(dir, {"--archive", "m.db", "b.kss"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Added added = ImportLine(run.out);
    EXPECT_NE(merged.out.find("records sharing a time with other values (kept): " +
                              std::to_string(added.conflicts) + "\n"),
              std::string::npos)
        << merged.out;
    EXPECT_GT(added.conflicts, 0);
    EXPECT_EQ(added.conflicts, added.samples);
    EXPECT_EQ(added.samples + added.there, 29);
    EXPECT_EQ(RecordsInArchive(dir, "m.db"), 29 + added.samples);
}

// A range read back equals what the tool writes from the same logs read with --merge; stations
// seen apart give the records of their own receptions.
TEST(ArchiveTool, RangeReadsEqualTheLogsOutputs) {
    TempDir dir;
    // Station B2 heard the passes of both logs, A1 those of the first; the names keep the logs
    // in time order.
    WriteLog(dir / "1-early.kss", 4, kStart);
    WriteLog(dir / "2-late.kss", 4, kStart + 4 * kFrameSeconds);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "--station", "A1", "1-early.kss"}).exitCode, 0);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "--station", "B2", "2-late.kss", "1-early.kss"})
                  .exitCode,
              0);

    const ToolRun logs =
        RunTool(dir, {"--merge", "--quiet", "--csv", "--jsonl", "1-early.kss", "2-late.kss"});
    ASSERT_EQ(logs.exitCode, 0) << logs.err;
    const ToolRun range = RunTool(dir, {"--archive", "m.db", "--quiet", "--csv", "--jsonl"});
    ASSERT_EQ(range.exitCode, 0) << range.err;
    EXPECT_EQ(range.err, dir / "m.csv has been written\n");
    EXPECT_EQ(ReadText(dir / "m.csv"), ReadText(dir / "2-late.csv"));
    EXPECT_EQ(range.out, logs.out);

    struct Case {
        std::vector<std::string> args;
        long long records;
    } const cases[] = {
        {{"--station", "a1"}, 4 * kSamplesPerFrame},
        {{"--station", "B2"}, 8 * kSamplesPerFrame},
        {{"--station", "C3"}, 0},
        {{"--from", "2018-03-10T12:26:40Z", "--to", "2018-03-10T12:27:40"}, 2},
        {{"--from", "2018-03-10", "--to", "2018-03-10"}, 8 * kSamplesPerFrame},
        {{"--from", "2018-03-11"}, 0},
        {{"--to", "2018-03-10T12:26:39Z"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--archive", "m.db", "--quiet", "--jsonl"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(dir, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), c.records) << c.args[1];
    }
    // The TLM report of a range's record is the log's report of the same record.
    ASSERT_EQ(RunTool(dir, {"--quiet", "--tlm", "30", "1-early.kss"}).exitCode, 0);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "--quiet", "--tlm", "30"}).exitCode, 0);
    EXPECT_EQ(ReadText(dir / "m.tlm"), ReadText(dir / "1-early.tlm"));
}

TEST(ArchiveTool, CoverageNamesTheMinutesWithASampleAndTheGaps) {
    TempDir dir;
    WriteLog(dir / "a.kss", 2, kStart);                     // 12:26 to 13:24
    WriteLog(dir / "b.kss", 1, kStart + 3 * kFrameSeconds); // 13:53 to 14:21
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "a.kss", "b.kss"}).exitCode, 0);
    const ToolRun run = RunTool(dir, {"--archive", "m.db", "--quiet", "--coverage", "--from",
                                      "2018-03-10T12:00:00Z", "--to", "2018-03-11"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "2018-03-10: 87 of 720 minutes with a sample; gaps over 10 minutes: "
                       "12:00-12:26 (26 min), 13:24-13:53 (29 min), 14:22-24:00 (578 min)\n"
                       "2018-03-11: 0 of 1440 minutes with a sample; gaps over 10 minutes: "
                       "00:00-24:00 (1440 min)\n");
}

// An import stopped by a signal or a full disk keeps whole batches only, says so, and the same
// command adds the rest.
TEST(ArchiveTool, StoppedImportIsCompletedByRunningItAgain) {
    struct Case {
        const char* name;
        int signal;
        long long fileSizeLimit;
        const char* message;
    } const cases[] = {
        {"SIGINT", SIGINT, -1, "stopped by a signal"},
        {"SIGTERM", SIGTERM, -1, "stopped by a signal"},
        {"full disk", 0, 3 << 20, "m.db: could not be written: "},
    };
    TempDir logs;
    WriteLog(logs / "season.kss", 8000, kStart);
    for (const Case& c : cases) {
        TempDir dir;
        ToolRunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        options.interruptSignal = c.signal;
        // Once the first batch has reached the archive's log of writes.
        options.interruptWhen = [&dir](pid_t) {
            std::error_code error;
            const auto size = std::filesystem::file_size(dir / "m.db-wal", error);
            return !error && size > (1u << 20);
        };
        const ToolRun stopped = RunTool(dir, {"--archive", "m.db", logs / "season.kss"}, options);
        EXPECT_EQ(stopped.exitCode, 1) << c.name << stopped.err;
        EXPECT_NE(stopped.err.find(c.message), std::string::npos) << c.name << stopped.err;
        EXPECT_NE(stopped.err.find("the same command adds the rest"), std::string::npos);
        const Added first = ImportLine(stopped.out);
        EXPECT_LT(first.samples, 8000 * kSamplesPerFrame) << c.name;

        const ToolRun rerun = RunTool(dir, {"--archive", "m.db", logs / "season.kss"});
        EXPECT_EQ(rerun.exitCode, 0) << c.name << rerun.err;
        EXPECT_EQ(first.samples + ImportLine(rerun.out).samples, 8000 * kSamplesPerFrame) << c.name;
        EXPECT_EQ(RecordsInArchive(dir, "m.db"), 8000 * kSamplesPerFrame) << c.name;
    }
}

// Importers at once on one machine take turns: each sample is stored once.
TEST(ArchiveTool, ImportersAtOnceStoreEachSampleOnce) {
    TempDir dir;
    // Overlapping logs of two stations whose frames differ (their call signs) while their
    // samples are the same.
    WriteSeason(dir / "a.kss", 0, 3000, "TRV1");
    WriteSeason(dir / "b.kss", 1500, 4500, "TRV1");
    WriteSeason(dir / "c.kss", 1000, 4000, "TRV2");
    WriteSeason(dir / "d.kss", 500, 3500, "TRV2");
    std::vector<TempDir> places(4);
    std::vector<ToolRun> runs(4);
    std::vector<std::thread> importers;
    for (std::size_t i = 0; i < 4; ++i) {
        importers.emplace_back([&, i] {
            runs[i] = RunTool(
                places[i], {"--archive", dir / "m.db", dir / std::string(1, "abcd"[i]) + ".kss"});
        });
    }
    for (std::thread& importer : importers) {
        importer.join();
    }
    long long added = 0;
    for (const ToolRun& run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        added += ImportLine(run.out).samples;
    }
    EXPECT_EQ(added, 4500 * kSamplesPerFrame);
    EXPECT_EQ(RecordsInArchive(dir, "m.db"), 4500 * kSamplesPerFrame);
}

TEST(ArchiveTool, RefusesWhatIsNoArchiveAndBadUsage) {
    TempDir dir;
    WriteLog(dir / "a.kss", 1, kStart);
    testing::WriteBytes(dir / "noise.db", testing::Bytes(5000, 0x5A));
    ASSERT_EQ(std::system(("sqlite3 " + dir / "other.db" + " 'CREATE TABLE t(x)'").c_str()), 0);
    ASSERT_EQ(RunTool(dir, {"--archive", "newer.db", "a.kss"}).exitCode, 0);
    ASSERT_EQ(
        std::system(
            ("sqlite3 " + dir / "newer.db" + " 'UPDATE archive_schema SET version = 99'").c_str()),
        0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } const cases[] = {
        {{"--archive", "noise.db", "a.kss"},
         1,
         "noise.db: could not be opened: file is not a database"},
        {{"--archive", "other.db"}, 1, "other.db is a SQLite database, but not an archive"},
        {{"--archive", "newer.db"},
         1,
         "newer.db is an archive of schema version 99; this program knows versions up to 1"},
        {{"--archive", "m.db", "--csv", "a.kss"},
         2,
         "--csv reads a range of the archive and takes no LOG"},
        {{"--archive", "m.db", "--from", "2018-02-30"}, 2, "--from needs a time in ISO 8601 UTC"},
        {{"--archive", "m.db", "--from", "2018-03-11", "--to", "2018-03-10"},
         2,
         "--from lies after --to"},
        {{"--archive", "m.db", "--station", "not a call", "a.kss"},
         2,
         "--station needs a call sign"},
        {{"--archive", "m.db", "--merge", "a.kss"}, 2, "--merge does not go with --archive"},
        {{"--station", "QR5TV", "a.kss"}, 2, "--station goes with --archive"},
        {{"--archive", "m.db", "--csv", "--tlm", "2"}, 2, "--tlm 2: the range holds 0 records"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A refused run writes none of its outputs.
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
}

} // namespace
} // namespace tarvolin
