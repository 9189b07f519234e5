// Direwolf, fed the sample's audio, hands every data frame to a KISS client once and in order.
#include "support/direwolf_peer.h"
#include "tools/afsk_modulator.h"
#include "tools/sample_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex text, so that a difference reads as a frame and not as a list of characters.
std::string Hex(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
        .toHex()
        .toStdString();
}

// The unescaped content of each KISS frame in the stream, command byte first, as hex.
std::vector<std::string> KissFrames(const QByteArray& stream) {
    std::vector<std::string> frames;
    Bytes frame;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(stream[i]);
        if (byte == 0xC0) {
            if (!frame.empty()) {
                frames.push_back(Hex(frame));
            }
            frame.clear();
        } else if (byte == 0xDB && i + 1 < stream.size()) {
            frame.push_back(static_cast<std::uint8_t>(stream[++i]) == 0xDC ? 0xC0 : 0xDB);
        } else {
            frame.push_back(byte);
        }
    }
    return frames;
}

TEST(DirewolfPeerTest, EveryDataFrameOfTheSampleArrivesOnceInOrder) {
    DirewolfPeer peer;
    if (!peer.Available()) {
        GTEST_SKIP() << peer.Reason().toStdString();
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, peer.Port());
    ASSERT_TRUE(client.waitForConnected(20000)) << client.errorString().toStdString();
    ASSERT_TRUE(peer.WaitForKissClients(1)) << peer.Output().toStdString();

    const std::vector<Bytes> sent = samples::SampleAx25Frames(samples::SampleLogOptions{});
    ASSERT_TRUE(peer.WriteAudio(samples::AfskAudio(sent)));
    peer.CloseAudio();

    // Direwolf closes the connection when it exits at the end of the audio.
    QByteArray stream;
    const QDeadlineTimer deadline(60000);
    while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        client.waitForReadyRead(1000);
        stream += client.readAll();
    }
    stream += client.readAll();
    EXPECT_TRUE(peer.WaitForExit()) << peer.Output().toStdString();

    std::vector<std::string> expected;
    expected.reserve(sent.size());
    for (const Bytes& frame : sent) {
        expected.push_back("00" + Hex(frame)); // channel 0, data
    }
    EXPECT_EQ(KissFrames(stream), expected) << peer.Output().toStdString();
}

} // namespace
} // namespace tarvolin::testing

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
