#include "../live/kiss_test_server.h"
#include "http_test_server.h"
#include "tool_runner.h"

#include "export/csv_export.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using testing::Bytes;
using namespace std::chrono_literals;

Bytes SampleLog() {
    samples::SampleLogOptions options;
    options.wodFrames = 4;
    return samples::BuildSampleLog(options);
}

TEST(LiveTool, PrintsEachRecordAsItArrivesAndRecordsWhatTheLogHolds) {
    testing::TempDir dir;
    const Bytes log = SampleLog();
    testing::WriteBytes(dir / "sample.kss", log);
    const ToolRun fromFile = RunTool(dir, {"--csv", "--hex", "-q", "sample.kss"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;

    testing::KissTestServer server({{log, 100}});
    const ToolRun live = RunTool(
        dir, {"--kiss-tcp", server.Address(), "--once", "--record", "live.kss", "--csv", "--hex"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    // Standard output is the CSV file's text; messages and the summary go to stderr.
    EXPECT_EQ(live.out, testing::ReadText(dir / "sample.csv"));
    EXPECT_EQ(testing::ReadText(dir / "live.csv"), testing::ReadText(dir / "sample.csv"));
    EXPECT_EQ(testing::ReadText(dir / "live.hex"), testing::ReadText(dir / "sample.hex"));
    EXPECT_NE(live.err.find("connected to " + server.Address()), std::string::npos);
    EXPECT_NE(live.err.find(dir / "live.csv has been written"), std::string::npos);
    EXPECT_NE(live.err.find("records stored:           116"), std::string::npos);

    // JSON Lines as they arrive are those of the recorded log read afterwards.
    testing::KissTestServer again({{log}});
    const ToolRun jsonLive =
        RunTool(dir, {"--kiss-tcp", again.Address(), "--once", "--record", "j.kss", "--jsonl"});
    ASSERT_EQ(jsonLive.exitCode, 0) << jsonLive.err;
    const ToolRun jsonFile = RunTool(dir, {"--jsonl", "-q", "j.kss"});
    EXPECT_EQ(jsonLive.out, jsonFile.out);
    EXPECT_EQ(std::count(jsonLive.out.begin(), jsonLive.out.end(), '\n'), 116);
}

TEST(LiveTool, ReconnectsUntilStoppedThenClosesTheRecordingAndWritesTheFiles) {
    testing::TempDir dir;
    const Bytes log = SampleLog();
    const std::size_t half = log.size() / 2;
    // The server goes down in the middle of a frame and comes back.
    testing::KissTestServer server(
        {{Bytes(log.begin(), log.begin() + static_cast<long>(half)), SIZE_MAX, 0ms, 1500ms},
         {log}});
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    // Once the tool has taken in the second connection's last bytes, which it says.
    options.interruptWhen = [&](pid_t) {
        const std::string said = testing::ReadText(dir / "stderr.txt");
        std::size_t closes = 0;
        for (auto at = said.find("closed by the peer"); at != std::string::npos;
             at = said.find("closed by the peer", at + 1)) {
            ++closes;
        }
        return closes == 2;
    };
    const ToolRun run = RunTool(
        dir, {"--kiss-tcp", server.Address(), "--record", "live.kss", "--csv", "--quiet"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("retrying in 1 s"), std::string::npos) << run.err;
    // The recording holds the whole frames of the first connection and all of the second, and
    // the session's CSV file is what the recording gives.
    const auto fends = std::count(log.begin(), log.begin() + static_cast<long>(half), 0xC0);
    const auto cut =
        fends % 2 == 0
            ? log.begin() + static_cast<long>(half)
            : std::find(std::make_reverse_iterator(log.begin() + static_cast<long>(half)),
                        log.rend(), 0xC0)
                      .base() -
                  1;
    testing::WriteBytes(dir / "expected.kss", testing::Concat({Bytes(log.begin(), cut), log}));
    ASSERT_EQ(RunTool(dir, {"--csv", "-q", "expected.kss"}).exitCode, 0);
    EXPECT_EQ(testing::ReadText(dir / "live.csv"), testing::ReadText(dir / "expected.csv"));
}

TEST(LiveTool, ARecordingThatCannotGrowEndsTheSessionWithWholeFramesKept) {
    testing::TempDir dir;
    const Bytes log = SampleLog();
    testing::KissTestServer server({{log, 200, 5ms}});
    ToolRunOptions options;
    options.fileSizeLimit = 1000; // as a full disk would
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--record", "live.kss", "--quiet"}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("recording to " + (dir / "live.kss") + " failed"), std::string::npos)
        << run.err;
    // The log ends with a whole frame: what it holds reads back as the frames before the limit.
    const std::string kept = testing::ReadText(dir / "live.kss");
    ASSERT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), 1000u);
    EXPECT_EQ(kept.back(), '\xC0');
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\xC0') % 2, 0);
}

TEST(LiveTool, ForwardsTheFramesOfTheSessionOnceWithTheirReceptionTimes) {
    testing::TempDir dir;
    ::setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    testing::HttpTestServer telemetry;
    // A peer's stamp before the first frame; the second comes without one and is stamped here.
    const Bytes bytes = testing::Concat({KissFrame(samples::StampFrameContent(1725517464123)),
                                         testing::WodFrame(1, 1000), testing::WodFrame(2, 9000)});
    const std::vector<std::string> forward{"--forward", telemetry.Url(), "--callsign", "QR5TV",
                                           "--lat",     "48.1N",         "--lon",      "11.6E",
                                           "--once",    "--quiet",       "--record",   "live.kss"};
    for (int run = 0; run < 2; ++run) {
        testing::KissTestServer server({{bytes}});
        std::vector<std::string> args{"--kiss-tcp", server.Address()};
        args.insert(args.end(), forward.begin(), forward.end());
        const ToolRun live = RunTool(dir, args);
        EXPECT_EQ(live.exitCode, 0) << live.err;
    }
    ::unsetenv("XDG_STATE_HOME");
    // The same frames twice, the second time with another local stamp: the peer-stamped one is
    // sent once, the other once per reception time.
    const auto bodies = telemetry.Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(bodies[0].find("timestamp=2024-09-05T06%3A24%3A24.123Z"), std::string::npos);
}

TEST(LiveTool, ASecondSessionRecordedIntoTheSameLogIsAppendedToTheFirst) {
    testing::TempDir dir;
    const Bytes first =
        testing::Concat({testing::WodFrame(1, 1000000), testing::WodFrame(2, 2000000)});
    const Bytes second = testing::WodFrame(3, 3000000);
    for (const Bytes& bytes : {first, second}) {
        testing::KissTestServer server({{bytes}});
        const ToolRun live = RunTool(
            dir, {"--kiss-tcp", server.Address(), "--once", "--record", "live.kss", "--quiet"});
        ASSERT_EQ(live.exitCode, 0) << live.err;
    }
    // The recording reads as both sessions' frames in turn (their stamps aside).
    testing::WriteBytes(dir / "both.kss", testing::Concat({first, second}));
    ASSERT_EQ(RunTool(dir, {"--csv", "-q", "both.kss"}).exitCode, 0);
    ASSERT_EQ(RunTool(dir, {"--csv", "-q", "live.kss"}).exitCode, 0);
    EXPECT_EQ(testing::ReadText(dir / "live.csv"), testing::ReadText(dir / "both.csv"));
}

TEST(LiveTool, APeerThatCannotBeReachedFailsAOneShotSession) {
    testing::TempDir dir;
    std::uint16_t port = 0;
    {
        testing::KissTestServer gone({});
        port = gone.Port();
    }
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", "127.0.0.1:" + std::to_string(port), "--once", "--csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("connection refused"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "live.kss"));

    const ToolRun badTarget = RunTool(dir, {"--kiss-tcp", "localhost", "--once"});
    EXPECT_EQ(badTarget.exitCode, 2);
    EXPECT_NE(badTarget.err.find("HOST:PORT"), std::string::npos);
}

// Frames that failed in one batch and went in the last one: the run ends well.
TEST(LiveTool, FramesThatWentWithTheLastBatchLeaveNoFailure) {
    testing::TempDir dir;
    ::setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    testing::HttpTestServer telemetry;
    telemetry.SetNextAnswers({500, 500, 500}); // the first batch fails every attempt
    testing::KissTestServer server({{testing::WodFrame(1, 1000)}});
    ToolRunOptions options;
    options.interruptSignal = SIGINT;
    options.interruptWhen = [&](pid_t) {
        return testing::ReadText(dir / "stderr.txt").find("could not be forwarded") !=
               std::string::npos;
    };
    const ToolRun run =
        RunTool(dir,
                {"--kiss-tcp", server.Address(), "--forward", telemetry.Url(), "--callsign",
                 "QR5TV", "--lat", "48.1N", "--lon", "11.6E", "--quiet", "--record", "live.kss"},
                options);
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(telemetry.Bodies().size(), 1u);
}

// A stop signal gives a server that does not answer a few seconds for the session's last frames,
// then leaves them to the recording.
TEST(LiveTool, AStopSignalEndsTheLastForwardingToAServerThatDoesNotAnswer) {
    testing::TempDir dir;
    ::setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    testing::HttpTestServer telemetry;
    telemetry.SetAnswer(testing::HttpTestServer::Answer::None);
    testing::KissTestServer server({{testing::WodFrame(1, 1000)}});
    ToolRunOptions options;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&](pid_t) { return !testing::ReadText(dir / "live.kss").empty(); };
    const ToolRun run =
        RunTool(dir,
                {"--kiss-tcp", server.Address(), "--forward", telemetry.Url(), "--callsign",
                 "QR5TV", "--lat", "48.1N", "--lon", "11.6E", "--quiet", "--record", "live.kss"},
                options);
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("1 frame not forwarded: they are sent when the recording is forwarded"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(telemetry.Requests().size(), 1u);
}

TEST(LiveTool, ARecordingThroughASymbolicLinkSaysWhereItGoes) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "logs");
    // The link's target is made by the recording.
    std::filesystem::create_symlink(dir / "logs/pass.kss", dir / "link.kss");
    testing::KissTestServer server({{testing::WodFrame(1, 1000000)}});
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--once", "--record", "link.kss", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string target = std::filesystem::canonical(dir / "logs/pass.kss");
    EXPECT_NE(run.err.find("recording into " + target + " (" + (dir / "link.kss") +
                           " is a symbolic link to it)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.kss"));
    EXPECT_TRUE(testing::WholeKissFrames(testing::ReadText(target)));
    EXPECT_GT(std::filesystem::file_size(target), 0u);
}

// Standard output that nobody reads fills up and the tool waits on it; a stop signal still ends
// the session, and the recording and the files are whole.
TEST(LiveTool, ASignalEndsASessionWhoseOutputNobodyReads) {
    testing::TempDir dir;
    const std::string fifo = dir / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Only to see when the pipe is full.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    samples::SampleLogOptions sample;
    sample.wodFrames = 60; // CSV lines of twice what the pipe holds
    testing::KissTestServer server({{samples::BuildSampleLog(sample)}});
    ToolRunOptions options;
    options.stdoutPath = fifo;
    options.interruptSignal = SIGTERM;
    options.interruptWhen = [&](pid_t) {
        pollfd full{writer, POLLOUT, 0};
        return ::poll(&full, 1, 0) == 0;
    };
    const ToolRun run =
        RunTool(dir, {"--kiss-tcp", server.Address(), "--record", "live.kss", "--csv"}, options);
    ::close(writer);
    ::close(reader);
    EXPECT_EQ(run.signal, 0);
    // Stopped while it waited to print, or (should the stop come between two arrivals) after.
    if (run.exitCode == 1) {
        EXPECT_NE(run.err.find("records not printed"), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_TRUE(testing::WholeKissFrames(testing::ReadText(dir / "live.kss")));
    EXPECT_NE(run.err.find(dir / "live.csv has been written"), std::string::npos) << run.err;
}

} // namespace
} // namespace tarvolin
