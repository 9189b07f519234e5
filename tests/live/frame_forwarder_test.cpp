// The forwarder against a small HTTP server: retries, redirects, duplicates and a ledger that
// cannot be written.
#include "app/http_test_server.h"
#include "live/frame_forwarder.h"
#include "run_until.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace tarvolin {
namespace {

const StationSettings kStation{"QR5TV", "48.1N", "11.6E", "99999"};

ReceivedFrame Frame(std::uint8_t last, std::int64_t receivedMs = 1725517464123) {
    return {{0x86, 0xA2, 0x40, last}, receivedMs};
}

// Sends the frames and runs the event loop until the forwarder has finished.
std::optional<ForwardReport> Forward(const std::string& url, ForwardLedger& ledger,
                                     std::vector<ReceivedFrame> frames, RetryPolicy retry) {
    FrameForwarder forwarder({url, kStation}, ledger, retry);
    std::optional<ForwardReport> report;
    QObject::connect(&forwarder, &FrameForwarder::Finished,
                     [&report](const ForwardReport& finished) { report = finished; });
    forwarder.Send(std::move(frames));
    testing::RunUntil([&report] { return report.has_value(); });
    return report;
}

class FrameForwarderTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    testing::HttpTestServer server_;
};

TEST_F(FrameForwarderTest, AServerFailingTwiceGetsThreePostsWithDoublingPauses) {
    ForwardLedger ledger(dir_ / "ledger");
    server_.SetNextAnswers({500, 503});
    const auto report = Forward(server_.Url(), ledger, {Frame(1)}, {3, 150ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sent, 1u);
    EXPECT_EQ(report->error, "");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Lower bounds only, with room for the clocks' grain: the second pause is twice the first.
    EXPECT_GE(requests[1].arrival - requests[0].arrival, 135ms);
    EXPECT_GE(requests[2].arrival - requests[1].arrival, 270ms);
    EXPECT_TRUE(ledger.Contains(ForwardKey(Frame(1))));
}

TEST_F(FrameForwarderTest, ARedirectIsNotFollowedAndLeavesTheFrameUnsent) {
    ForwardLedger ledger(dir_ / "ledger");
    server_.SetStatus(301);
    const auto report = Forward(server_.Url(), ledger, {Frame(1), Frame(2)}, {2, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sent, 0u);
    EXPECT_EQ(report->notSent, 2u);
    EXPECT_NE(report->error.find("HTTP 301: it moved to " +
                                 server_.Url().substr(0, server_.Url().rfind('/')) +
                                 "/moved; use that address"),
              std::string::npos)
        << report->error;
    for (const auto& request : server_.Requests()) {
        EXPECT_EQ(request.line, "POST /telemetry HTTP/1.1"); // never to the new address
    }
    EXPECT_FALSE(ledger.Contains(ForwardKey(Frame(1))));
}

TEST_F(FrameForwarderTest, AReceptionTimeNoStationCanHaveHadIsNotSent) {
    ForwardLedger ledger(dir_ / "ledger");
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    const auto report = Forward(server_.Url(), ledger,
                                {Frame(1, 0),                                        // 1970
                                 Frame(2, FrameForwarder::kEarliestMs - 1),          // 1999
                                 Frame(3, nowMs + 2 * FrameForwarder::kMostAheadMs), // ahead
                                 Frame(4, FrameForwarder::kEarliestMs)},             // 2000-01-01
                                {3, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->implausible, 3u);
    EXPECT_EQ(report->sent, 1u);
    EXPECT_EQ(server_.Bodies().size(), 1u);
    EXPECT_FALSE(ledger.Contains(ForwardKey(Frame(1, 0))));
}

TEST_F(FrameForwarderTest, TheSameFrameTwiceInOneRunIsPostedOnce) {
    ForwardLedger ledger(dir_ / "ledger");
    const auto report =
        Forward(server_.Url(), ledger, {Frame(1), Frame(2), Frame(1)}, {3, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(server_.Bodies().size(), 2u);
    EXPECT_EQ(report->sent, 2u);
    EXPECT_EQ(report->sentBefore, 1u);
}

TEST_F(FrameForwarderTest, AFrameTakenButNotNotedIsReportedAsSentAndNotRecorded) {
    // The ledger's folder cannot be made: the frame goes out, but cannot be noted.
    ForwardLedger ledger("/proc/tarvolin-no-such-folder/ledger");
    ASSERT_TRUE(ledger.Loaded());
    const auto report = Forward(server_.Url(), ledger, {Frame(1), Frame(2)}, {3, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(server_.Bodies().size(), 1u); // the rest waits rather than risk going twice
    EXPECT_EQ(report->sent, 1u);
    EXPECT_EQ(report->notRecorded, 1u);
    EXPECT_EQ(report->notSent, 1u);
    EXPECT_NE(report->error.find("could not be written"), std::string::npos) << report->error;
}

} // namespace
} // namespace tarvolin
