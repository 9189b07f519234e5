// What --kiss-tcp and --kiss-serial take, and what they refuse with a reason.
#include "live/link_target.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// Each row must parse to a Tcp target with this host and port, and print back as the same text.
// For the bracketed IPv6 row the host comes without brackets, and the printed form puts them back.
TEST(LinkTarget, TcpTargetsGiveTheirHostAndPort) {
    struct Row {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Row rows[] = {
        {"host:8001", "host", 8001},
        {"127.0.0.1:8001", "127.0.0.1", 8001},
        {"[::1]:8001", "::1", 8001},
        {"localhost:8100", "localhost", 8100},
        {"modem.example.org:65535", "modem.example.org", 65535},
    };
    for (const Row& row : rows) {
        // The rows share one test, so each failure is labelled with the text that caused it.
        SCOPED_TRACE(row.text);
        std::string error;
        const auto target = ParseTcpTarget(row.text, error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->kind, LinkTarget::Kind::Tcp);
        EXPECT_EQ(target->host, row.host);
        EXPECT_EQ(target->port, row.port);
        // Parsing and printing must round-trip exactly.
        EXPECT_EQ(LinkTargetText(*target), row.text);
    }
}

// Only part of the error is searched for, so the message may wrap these reasons in more words. The
// rows cover: a missing colon, host or port; ports outside 1 to 65535 or holding other characters;
// an IPv6 address without brackets; and bracket forms missing the closing bracket, the colon after
// it, the port or the address.
TEST(LinkTarget, MalformedTcpTargetsAreRefusedWithTheReason) {
    struct Row {
        const char* text;
        const char* reason;
    };
    const Row rows[] = {
        {"host", "needs HOST:PORT"},
        {":8001", "needs HOST:PORT"},
        {"host:", "a port from 1 to 65535"},
        {"host:0", "a port from 1 to 65535"},
        {"host:65536", "a port from 1 to 65535"},
        {"host:80x", "a port from 1 to 65535"},
        {"host:-80", "a port from 1 to 65535"},
        {"", "needs HOST:PORT"},
        {"::1:8001", "needs brackets: [::1]:PORT"},
        {"[::1]", "needs [ADDRESS]:PORT"},
        {"[::1:8001", "needs [ADDRESS]:PORT"},
        {"[::1]8001", "needs [ADDRESS]:PORT"},
        {"[]:8001", "needs [ADDRESS]:PORT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        // A refused text gives an empty optional; the reason is left in error.
        EXPECT_FALSE(ParseTcpTarget(row.text, error));
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
}

// In these rows the baud is the number after the last colon, so a device path with colons of its
// own keeps them. A device with no colon at all gets kDefaultBaud.
TEST(LinkTarget, SerialTargetsGiveTheirDeviceAndSpeed) {
    struct Row {
        const char* text;
        const char* device;
        std::int32_t baud;
    };
    const Row rows[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0", kDefaultBaud},
        {"/dev/ttyUSB0:38400", "/dev/ttyUSB0", 38400},
        {"COM3:1200", "COM3", 1200},
        // A stable name of a USB adapter has colons of its own.
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0:9600",
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", 9600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        const auto target = ParseSerialTarget(row.text, error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->kind, LinkTarget::Kind::Serial);
        EXPECT_EQ(target->device, row.device);
        EXPECT_EQ(target->baud, row.baud);
    }
}

// A trailing colon with nothing after it, zero, a negative number, a non-number, or a baud beyond
// the int32 range (99999999999 exceeds 2147483647) is refused. An empty device is reported before
// any baud.
TEST(LinkTarget, MalformedSerialTargetsAreRefusedWithTheReason) {
    struct Row {
        const char* text;
        const char* reason;
    };
    const Row rows[] = {
        {"", "needs a DEVICE"},
        {":9600", "needs a DEVICE"},
        {"/dev/ttyUSB0:", "needs DEVICE or DEVICE:BAUD"},
        {"/dev/ttyUSB0:0", "needs DEVICE or DEVICE:BAUD"},
        {"/dev/ttyUSB0:-9600", "needs DEVICE or DEVICE:BAUD"},
        {"/dev/ttyUSB0:96x", "needs DEVICE or DEVICE:BAUD"},
        {"/dev/ttyUSB0:99999999999", "needs DEVICE or DEVICE:BAUD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        EXPECT_FALSE(ParseSerialTarget(row.text, error));
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace tarvolin
