#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

// Where a live session's KISS bytes come from: a TCP server (a software modem) or a serial port
// (a hardware TNC, or a pseudo-terminal).
struct LinkTarget {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Tcp;
    std::string host;
    std::uint16_t port = 0;
    std::string device;
    std::int32_t baud = 9600;
};

inline constexpr std::int32_t kDefaultBaud = 9600;

// "HOST:PORT", an IPv6 address in brackets ("[::1]:8001"); empty with the reason when malformed.
std::optional<LinkTarget> ParseTcpTarget(std::string_view text, std::string& error);
// "DEVICE" or "DEVICE:BAUD" ("/dev/ttyUSB0:9600", "COM3:1200").
std::optional<LinkTarget> ParseSerialTarget(std::string_view text, std::string& error);

// "127.0.0.1:8001" or "/dev/ttyUSB0 at 9600 baud", for messages.
std::string LinkTargetText(const LinkTarget& target);

} // namespace tarvolin
