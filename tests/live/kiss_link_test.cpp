// The KISS link against peers in the test: the waits between its attempts, and an IPv6 peer.
#include "live/kiss_link.h"
#include "run_until.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

using testing::RunUntil;

// A peer that takes one connection whenever it listens, sends its bytes, closes it and stops
// listening, so that the next attempt is refused.
class OneShotPeer {
  public:
    explicit OneShotPeer(QByteArray bytes = {}) : bytes_(std::move(bytes)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            server_.close();
            socket->write(bytes_);
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    bool Listen(const QHostAddress& address, std::uint16_t port = 0) {
        return server_.listen(address, port);
    }
    void Close() { server_.close(); }
    std::uint16_t Port() const { return server_.serverPort(); }

  private:
    QTcpServer server_;
    QByteArray bytes_;
};

TEST(KissLink, WaitsTwiceAsLongUpToTheLongestAndFromTheFirstAgainAfterAConnection) {
    OneShotPeer peer;
    ASSERT_TRUE(peer.Listen(QHostAddress::LocalHost));
    const std::uint16_t port = peer.Port();
    peer.Close(); // refused until the link has waited its longest a few times
    LinkTarget target;
    target.host = "127.0.0.1";
    target.port = port;
    KissLink link(target, true, RetryDelays{10ms, 30ms});
    // The wait of each retry in milliseconds, and each connection made.
    std::vector<std::string> trace;
    link.SetSinks({}, {}, [&](const LinkStatus& status) {
        if (status.state == LinkState::Connected) {
            trace.emplace_back("connected");
        } else if (status.state == LinkState::Retrying) {
            trace.push_back(std::to_string(status.retryDelay.count()));
            if (trace.size() == 5) {
                ASSERT_TRUE(peer.Listen(QHostAddress::LocalHost, port));
            }
        }
    });
    link.Start();
    ASSERT_TRUE(RunUntil([&] { return trace.size() >= 9; }));
    link.Stop();
    trace.resize(9);
    const std::vector<std::string> expected{"10",        "20", "30", "30", "30",
                                            "connected", "10", "20", "30"};
    EXPECT_EQ(trace, expected);
}

TEST(KissLink, ReachesAPeerOnTheIPv6Loopback) {
    const QByteArray frame("\xC0\x00\x41\x42\xC0", 5);
    OneShotPeer peer(frame);
    if (!peer.Listen(QHostAddress::LocalHostIPv6)) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    const std::string where = "[::1]:" + std::to_string(peer.Port());
    std::string error;
    const auto target = ParseTcpTarget(where, error);
    ASSERT_TRUE(target) << error;
    KissLink link(*target, false);
    QByteArray received;
    std::vector<std::string> said;
    link.SetSinks(
        [&](std::span<const std::uint8_t> bytes) {
            received.append(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qsizetype>(bytes.size()));
        },
        {}, [&](const LinkStatus& status) { said.push_back(LinkStatusText(status, *target)); });
    link.Start();
    ASSERT_TRUE(RunUntil([&] { return link.Status().state == LinkState::Ended; }));
    EXPECT_TRUE(link.Status().everConnected);
    EXPECT_EQ(received, frame);
    EXPECT_NE(std::find(said.begin(), said.end(), "connected to " + where), said.end())
        << ::testing::PrintToString(said);
}

} // namespace
} // namespace tarvolin
