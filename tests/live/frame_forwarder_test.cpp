// The forwarder against a small HTTP server: retries, redirects, duplicates, a ledger that
// cannot be written, torn or in use by another forwarder, answers slow and endless, and error
// texts without a password.
#include "app/http_test_server.h"
#include "live/frame_forwarder.h"
#include "live/password_redaction.h"
#include "run_until.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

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

TEST_F(FrameForwarderTest, ALedgerThatCannotBeOpenedSendsNothingAndSaysWhy) {
    // The ledger's folder cannot be made, as a file stands where it would be.
    testing::WriteBytes(dir_ / "file", testing::Bytes{0x41});
    ForwardLedger ledger(dir_ / "file/forwarded/ledger");
    const auto report = Forward(server_.Url(), ledger, {Frame(1), Frame(2)}, {3, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(report->sent, 0u);
    EXPECT_EQ(report->notSent, 2u);
    EXPECT_EQ(report->error, dir_ / "file/forwarded could not be made: Not a directory");
}

// Two programs forwarding the same frames at once: the second waits for the first and then
// finds the frames sent; one that does not wait says who holds the ledger.
TEST_F(FrameForwarderTest, TwoForwardersOnOneLedgerPostEachFrameOnce) {
    ForwardLedger firstLedger(dir_ / "ledger");
    ForwardLedger secondLedger(dir_ / "ledger");
    ForwardLedger impatientLedger(dir_ / "ledger");
    FrameForwarder first({server_.Url(), kStation}, firstLedger, {3, 10ms, 10s});
    FrameForwarder second({server_.Url(), kStation}, secondLedger, {3, 10ms, 10s, 10ms});
    FrameForwarder impatient({server_.Url(), kStation}, impatientLedger, {3, 10ms, 10s, 10ms, 0ms});
    std::optional<ForwardReport> reports[3];
    FrameForwarder* forwarders[] = {&first, &second, &impatient};
    std::string waitedFor;
    QObject::connect(&second, &FrameForwarder::WaitingForLedger,
                     [&waitedFor, &second] { waitedFor = second.WaitingFor(); });
    for (int i = 0; i < 3; ++i) {
        QObject::connect(forwarders[i], &FrameForwarder::Finished,
                         [&report = reports[i]](const ForwardReport& done) { report = done; });
        forwarders[i]->Send({Frame(1), Frame(2)});
    }
    testing::RunUntil([&reports] { return reports[0] && reports[1] && reports[2]; });
    ASSERT_TRUE(reports[0] && reports[1] && reports[2]);
    EXPECT_EQ(server_.Bodies().size(), 2u);
    EXPECT_EQ(reports[0]->sent, 2u);
    EXPECT_EQ(reports[1]->sent, 0u);
    EXPECT_EQ(reports[1]->sentBefore, 2u);
    const std::string holder = QCoreApplication::applicationName().toStdString() + " (process " +
                               std::to_string(::getpid()) + ")";
    EXPECT_EQ(waitedFor, holder);
    EXPECT_EQ(reports[2]->notSent, 2u);
    EXPECT_EQ(reports[2]->error, holder + " is forwarding to the same server (its ledger " +
                                     (dir_ / "ledger") + " is in use)");
}

TEST_F(FrameForwarderTest, ALedgerWithATornLastLineIsEndedAndNoFrameGoesTwice) {
    const std::string path = dir_ / "ledger";
    const std::string torn = ForwardKey(Frame(1)) + "\n6372efd3"; // an append cut short
    testing::WriteBytes(path, testing::Bytes(torn.begin(), torn.end()));
    ForwardLedger ledger(path);
    const auto report = Forward(server_.Url(), ledger, {Frame(1), Frame(2)}, {3, 10ms, 10s});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sentBefore, 1u);
    EXPECT_EQ(server_.Bodies().size(), 1u);
    EXPECT_EQ(testing::ReadText(path), torn + "\n" + ForwardKey(Frame(2)) + "\n");
}

// However the server answers, a request ends by the deadline and reads a bounded body; a status
// that came counts even when the rest of the answer does not.
TEST_F(FrameForwarderTest, ASlowOrEndlessAnswerEndsTheRequestAndItsStatusCounts) {
    struct Case {
        const char* name;
        testing::HttpTestServer::Answer answer;
        std::chrono::milliseconds deadline;
        std::size_t sent;
        const char* error;
    };
    const Case cases[] = {
        {"a body trickled", testing::HttpTestServer::Answer::Trickled, 200ms, 1, ""},
        {"a body without end", testing::HttpTestServer::Answer::Endless, 20s, 1, ""},
        {"no answer", testing::HttpTestServer::Answer::None, 200ms, 0, "no answer within 200 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HttpTestServer server;
        server.SetAnswer(c.answer);
        ForwardLedger ledger(dir_ / c.name);
        const auto report = Forward(server.Url(), ledger, {Frame(1)}, {1, 10ms, c.deadline});
        ASSERT_TRUE(report);
        EXPECT_EQ(report->sent, c.sent);
        EXPECT_EQ(report->error, c.error);
        EXPECT_EQ(ledger.Contains(ForwardKey(Frame(1))), c.sent == 1);
        // Far less than a reader without a bound takes in before the deadline.
        EXPECT_LT(server.BodyBytesSent(), std::uint64_t{32} << 20);
    }
}

// A server that takes each frame but trickles every answer holds the forwarder for the round's
// time, not for a request's time per frame: the rest waits, unsent, for the next round.
TEST_F(FrameForwarderTest, AServerThatFallsBehindEndsTheRoundAndTheRestWaits) {
    server_.SetAnswer(testing::HttpTestServer::Answer::Trickled);
    ForwardLedger ledger(dir_ / "ledger");
    std::vector<ReceivedFrame> frames;
    for (std::uint8_t i = 1; i <= 10; ++i) {
        frames.push_back(Frame(i));
    }
    RetryPolicy retry{1, 10ms, 20s};
    retry.roundTime = 300ms;
    retry.roundTimePerFrame = 0ms;
    const auto report = Forward(server_.Url(), ledger, frames, retry);
    ASSERT_TRUE(report);
    // The answer under way when the round ended had brought its 200: that frame counts.
    EXPECT_EQ(report->sent, 1u);
    EXPECT_EQ(report->notSent, 9u);
    EXPECT_EQ(report->error, "the server was too slow: this round's time (300 ms, and 0 s more "
                             "for each frame it took) ran out");
    EXPECT_TRUE(ledger.Contains(ForwardKey(Frame(1))));
    for (std::uint8_t i = 2; i <= 10; ++i) {
        EXPECT_FALSE(ledger.Contains(ForwardKey(Frame(i))));
    }
}

// A frame the server took but the ledger could not note stops the sending: the rest would
// otherwise go again on the next run, and the report says the frame was not noted.
TEST_F(FrameForwarderTest, ALedgerLineThatCannotBeWrittenStopsForwarding) {
    // A file-size limit that leaves the ledger room for one line, not two.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    const auto ignoredSignal = std::signal(SIGXFSZ, SIG_IGN);
    ForwardLedger ledger(dir_ / "ledger");
    limit.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto report =
        Forward(server_.Url(), ledger, {Frame(1), Frame(2), Frame(3)}, {3, 10ms, 10s});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignoredSignal);
    ASSERT_TRUE(report);
    EXPECT_EQ(server_.Bodies().size(), 2u); // the third is never sent
    EXPECT_EQ(report->sent, 2u);
    EXPECT_EQ(report->notRecorded, 1u);
    EXPECT_EQ(report->notSent, 1u);
    EXPECT_EQ(report->error, (dir_ / "ledger") + " could not be written: File too large");
    EXPECT_TRUE(ledger.Contains(ForwardKey(Frame(1))));
    EXPECT_FALSE(ledger.Contains(ForwardKey(Frame(2))));
    EXPECT_EQ(testing::ReadText(dir_ / "ledger"), ForwardKey(Frame(1)) + "\n");
}

// Qt's message may hold the address, or the password alone, in any of its written forms.
TEST(ForwardErrorText, NamesNeitherTheAddressNorThePassword) {
    const std::string url = "http://me:s3cr%2Ft x@127.0.0.1:1/t";
    const std::pair<std::string, std::string> cases[] = {
        {"Connection to " + url + " refused", "Connection to http://***@127.0.0.1:1/t refused"},
        {"Connection to http://me:s3cr%2Ft%20x@127.0.0.1:1/t refused",
         "Connection to http://***@127.0.0.1:1/t refused"},
        {"user me with s3cr/t x denied", "user me with *** denied"},
        {"user me with s3cr%2Ft x denied", "user me with *** denied"},
        {"user me with s3cr%2ft%20x denied", "user me with *** denied"},
        {"user me with s3cr%252Ft%20x denied", "user me with *** denied"},
        {"Connection refused", "Connection refused"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(WithoutPassword(text, url), shown) << text;
    }
}

} // namespace
} // namespace tarvolin
