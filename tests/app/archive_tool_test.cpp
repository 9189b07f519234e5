// The tool's archive: adding logs to a SQLite archive and reading ranges of it, as a user would.
#include "archive_tool_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/mount.h>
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
        // Held to the mission's start, these would read the samples of a clock reset to 2000.
        {{"--archive", "m.db", "--from", "1999-12-31", "--csv"},
         2,
         "--from 1999-12-31 lies before the mission's time begins (2000-01-01T00:00:00Z)"},
        {{"--archive", "m.db", "--to", "1999-12-31T23:59:59Z", "--csv"},
         2,
         "--to 1999-12-31T23:59:59Z lies before the mission's time begins"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A refused run writes none of its outputs.
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
}

// A frame heard twice: its first reception gives the record's reception time and log.
TEST(ArchiveTool, ARangeReadGivesAFramesFirstReception) {
    TempDir dir;
    WriteSeason(dir / "1-first.kss", 0, 2, "TRV1");
    WriteSeason(dir / "2-again.kss", 0, 2, "TRV1", 3600);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "1-first.kss"}).exitCode, 0);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "2-again.kss"}).exitCode, 0);
    const ToolRun range = RunTool(dir, {"--archive", "m.db", "--quiet", "--jsonl"});
    ASSERT_EQ(range.exitCode, 0) << range.err;
    EXPECT_EQ(range.out, RunTool(dir, {"--quiet", "--jsonl", "1-first.kss"}).out);
}

// Two frames that carry the same samples, the later one received first: a sample comes from the
// frame that came first, though the other one, which begins a minute earlier, is read first.
TEST(ArchiveTool, ARangeReadKeepsTheSampleOfTheFrameThatCameFirst) {
    TempDir dir;
    const samples::WodSample sample{1, 7, 100, 4, 0, 100, 60, 0};
    const auto log = [&](std::uint32_t time, std::uint64_t receivedMs) {
        return testing::Concat(
            {KissFrame(samples::StampFrameContent(receivedMs)),
             KissFrame(samples::WodFrameContent("TRV1", "CQ", 600, time,
                                                std::vector<samples::WodSample>(29, sample)))});
    };
    testing::WriteBytes(dir / "1-came-first.kss", log(574000060, 1520685000000));
    testing::WriteBytes(dir / "2-begins-earlier.kss", log(574000000, 1520686000000));
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "1-came-first.kss"}).exitCode, 0);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "2-begins-earlier.kss"}).exitCode, 0);
    const ToolRun range = RunTool(dir, {"--archive", "m.db", "--quiet", "--jsonl"});
    ASSERT_EQ(range.exitCode, 0) << range.err;
    const ToolRun logs =
        RunTool(dir, {"--quiet", "--jsonl", "--merge", "1-came-first.kss", "2-begins-earlier.kss"});
    ASSERT_EQ(logs.exitCode, 0) << logs.err;
    // The first record is the earlier frame's own; the 29 after it the first frame's.
    std::vector<std::string> fromRange, fromLogs;
    for (const auto& [text, lines] : {std::pair{&range.out, &fromRange}, {&logs.out, &fromLogs}}) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) {
            lines->push_back(line.substr(line.find(",\"time\"")));
        }
    }
    ASSERT_EQ(fromRange.size(), 30u);
    std::sort(fromLogs.begin(), fromLogs.end());
    std::sort(fromRange.begin(), fromRange.end());
    EXPECT_EQ(fromRange, fromLogs);
}

// Coverage of all a station holds ends with its last sample.
TEST(ArchiveTool, AStationsTimeSpanEndsAtItsLastSample) {
    TempDir dir;
    WriteLog(dir / "a.kss", 1, kStart + std::int64_t{60} * 60);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "--station", "A1", "a.kss"}).exitCode, 0);
    for (const std::vector<std::string>& station :
         {std::vector<std::string>{}, {"--station", "A1"}}) {
        std::vector<std::string> args = {"--archive", "m.db", "--quiet", "--coverage"};
        args.insert(args.end(), station.begin(), station.end());
        const ToolRun run = RunTool(dir, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out,
                  "2018-03-10: 29 of 29 minutes with a sample; gaps over 10 minutes: none\n")
            << station.size();
    }
}

// An archive on a read-only mount is still read.
TEST(ArchiveTool, AnArchiveOnAReadOnlyMountIsRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    TempDir dir;
    WriteLog(dir / "a.kss", 2, kStart);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "a.kss"}).exitCode, 0);
    const std::string expected = RunTool(dir, {"--archive", "m.db", "--quiet", "--jsonl"}).out;
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2 * kSamplesPerFrame);
    const std::string mountPoint = dir / "disk";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    std::filesystem::copy_file(dir / "m.db", mountPoint + "/m.db");
    const bool readOnly =
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    const ToolRun run = RunTool(dir, {"--archive", "disk/m.db", "--quiet", "--jsonl"});
    ::umount(mountPoint.c_str());
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

// A reader that goes away: with SIGPIPE ignored, the read ends at the first write that fails
// and says why; nothing after it is read or written.
TEST(ArchiveTool, ARangeIntoAClosedPipeEndsWithAWriteError) {
    TempDir dir;
    WriteLog(dir / "season.kss", 400, kStart);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "season.kss"}).exitCode, 0);
    ToolRunOptions options;
    options.program = "/bin/bash";
    const std::string script =
        "trap '' PIPE; \"$0\" \"$@\" | head -c 1000 >/dev/null; exit ${PIPESTATUS[0]}";
    const ToolRun run =
        RunTool(dir, {"-c", script, TOOL_PATH, "--archive", "m.db", "--quiet", "--jsonl", "--csv"},
                options);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "tarvolin-decode: write error: Broken pipe\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
}

// A stop signal while another program holds the archive ends the import at once.
TEST(ArchiveTool, AStopSignalEndsAnImportThatWaitsForALock) {
    TempDir dir;
    WriteLog(dir / "a.kss", 2, kStart);
    ASSERT_EQ(RunTool(dir, {"--archive", "m.db", "a.kss"}).exitCode, 0);
    WriteLog(dir / "b.kss", 2, kStart + 10 * kFrameSeconds);
    // The other program holds the write lock until its input ends.
    FILE* other = ::popen(("sqlite3 " + dir / "m.db" + " >" + dir / "locked.txt").c_str(), "w");
    ASSERT_NE(other, nullptr);
    std::fputs("BEGIN IMMEDIATE;\nSELECT 'locked';\n", other);
    std::fflush(other);
    while (ReadText(dir / "locked.txt").find("locked") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    // Once the import has opened the archive (it waits a minute at most for the lock).
    options.interruptWhen = [&](pid_t pid) {
        std::error_code error;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            if (std::filesystem::read_symlink(fd.path(), error) == dir / "m.db") {
                return true;
            }
        }
        return false;
    };
    options.timeout = std::chrono::seconds(40);
    const ToolRun run = RunTool(dir, {"--archive", "m.db", "b.kss"}, options);
    std::fputs("ROLLBACK;\n", other);
    ::pclose(other);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("stopped by a signal"), std::string::npos) << run.err;
    EXPECT_EQ(RunTool(dir, {"--archive", "m.db", "b.kss"}).exitCode, 0);
    EXPECT_EQ(RecordsInArchive(dir, "m.db"), 4 * kSamplesPerFrame);
}

// A server that takes the connection and never answers ends an import and a range read once
// the connection's time is up, with the reason.
TEST(ArchiveTool, ASilentServerEndsTheRunWithTheReason) {
    TempDir dir;
    WriteLog(dir / "a.kss", 1, kStart);
    SilentServer server;
    const std::vector<std::vector<std::string>> cases = {
        {"--archive", server.Address(), "a.kss"},
        {"--archive", server.Address(), "--csv"},
    };
    std::vector<TempDir> places(cases.size());
    std::vector<ToolRun> runs(cases.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        threads.emplace_back([&, i] { runs[i] = RunTool(places[i], cases[i]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const ToolRun& run : runs) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(server.Address() +
                               ": could not connect: the server did not answer within 10 s"),
                  std::string::npos)
            << run.err;
    }
}

} // namespace
} // namespace tarvolin
