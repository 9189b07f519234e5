#include "../live/kiss_test_server.h"
#include "archive_tool_support.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tarvolin {
namespace {

using testing::Bytes;
using namespace std::chrono_literals;

Bytes SampleLog() {
    samples::SampleLogOptions options;
    options.wodFrames = 4;
    return samples::BuildSampleLog(options);
}

TEST(LiveArchiveTool, AddsEachFrameOnceAsItArrivesAndARangeReadGivesWhatTheLogGives) {
    testing::TempDir dir;
    const Bytes log = SampleLog();
    testing::WriteBytes(dir / "sample.kss", log);
    // The same frames twice: a second connection and a second session add no sample again.
    testing::KissTestServer server({{log, 100}, {log, 100}});
    const ToolRun first = RunTool(dir, {"--kiss-tcp", server.Address(), "--once", "--archive",
                                        "live.db", "--station", "dl1abc", "-q"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // As the log adds them: every sample, and every frame (beacons too).
    const Added fromLog = ImportLine(RunTool(dir, {"--archive", "log.db", "sample.kss"}).out);
    const Added added = ImportLine(first.err);
    EXPECT_EQ(added.samples, 4 * kSamplesPerFrame) << first.err;
    EXPECT_EQ(added.samples, fromLog.samples) << first.err;
    EXPECT_EQ(added.frames, fromLog.frames) << first.err;
    const ToolRun second =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--once", "--archive", "live.db", "-q"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(ImportLine(second.err).samples, 0) << second.err;
    EXPECT_EQ(ImportLine(second.err).frames, 0) << second.err;
    EXPECT_EQ(RecordsInArchive(dir, "live.db"), 4 * kSamplesPerFrame);

    // The station's range holds what the log holds.
    ASSERT_EQ(RunTool(dir, {"--csv", "-q", "sample.kss"}).exitCode, 0);
    const ToolRun range = RunTool(dir, {"--archive", "live.db", "--station", "DL1ABC", "--csv"});
    ASSERT_EQ(range.exitCode, 0) << range.err;
    EXPECT_EQ(testing::ReadText(dir / "live.csv"), testing::ReadText(dir / "sample.csv"));
}

TEST(LiveArchiveTool, AStopSignalAddsTheFramesReceivedSoFar) {
    testing::TempDir dir;
    // The frames come, then the peer goes away; the tool waits for it until it is stopped.
    testing::KissTestServer server({{SampleLog(), 100}});
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&](pid_t) {
        const std::string printed = testing::ReadText(dir / "stdout.txt");
        return std::count(printed.begin(), printed.end(), '\n') == 1 + 4 * kSamplesPerFrame;
    };
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--archive", "live.db", "--record", "l.kss"},
                options);
    EXPECT_EQ(ImportLine(run.err).samples, 4 * kSamplesPerFrame) << run.err;
    EXPECT_EQ(RecordsInArchive(dir, "live.db"), 4 * kSamplesPerFrame);
    // A range is read without a session.
    const ToolRun bad = RunTool(
        dir, {"--kiss-tcp", server.Address(), "--archive", "live.db", "--from", "2018-03-10"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--from reads a range of the archive, not a live session"),
              std::string::npos)
        << bad.err;
}

// The frames go into the archive while the session runs, a batch each second, not only once
// 2,000 frames wait or at the end.
TEST(LiveArchiveTool, FramesAreInTheArchiveWithinASecond) {
    testing::TempDir dir;
    testing::TempDir probe; // the reads' output apart from the session's
    // The frames come, then the peer goes away; the tool waits for it until it is stopped.
    testing::KissTestServer server({{SampleLog(), 100}});
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&](pid_t) {
        return RecordsInArchive(probe, dir / "live.db") == 4 * kSamplesPerFrame;
    };
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--archive", "live.db", "-q"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ImportLine(run.err).samples, 4 * kSamplesPerFrame) << run.err;
}

// An archive server that never answers holds up neither the link to the modem nor the
// recording; the session says what the archive did not take.
TEST(LiveArchiveTool, ASilentArchiveDoesNotHoldUpTheSession) {
    testing::TempDir dir;
    testing::KissTestServer server({{SampleLog(), 100}});
    SilentServer archive;
    const ToolRun run = RunTool(dir, {"--kiss-tcp", server.Address(), "--once", "--archive",
                                      archive.Address(), "--record", "l.kss", "-q"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("frames were not added to the archive; the recording holds them"),
              std::string::npos)
        << run.err;
    const ToolRun recorded = RunTool(dir, {"--jsonl", "-q", "l.kss"});
    EXPECT_EQ(std::count(recorded.out.begin(), recorded.out.end(), '\n'), 4 * kSamplesPerFrame);
}

} // namespace
} // namespace tarvolin
