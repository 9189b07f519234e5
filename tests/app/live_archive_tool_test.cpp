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

} // namespace
} // namespace tarvolin
