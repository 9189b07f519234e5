/*
 * Turns the command-line texts for a TCP or serial KISS source into a LinkTarget, and turns a
 * LinkTarget back into text for messages. Each parser returns empty and fills the error with the
 * bad text when it cannot read the input. LinkTargetText brackets IPv6 hosts so its output has the
 * form ParseTcpTarget reads.
 */
#include "live/link_target.h"

#include <charconv>

namespace tarvolin {
namespace {

// The whole text must be a number of at least 1. "0", "", "80x" and, for a 16-bit port, "65536"
// (out of range) are all rejected.
template <typename Number> std::optional<Number> PositiveNumber(std::string_view text) {
    Number value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<LinkTarget> ParseTcpTarget(std::string_view text, std::string& error) {
    std::string_view host;
    std::string_view portText;
    // For "[::1]:8001", close is 4, so the host is "::1" and the port text is "8001". close == 1
    // rejects an empty "[]".
    if (text.starts_with('[')) {
        // An IPv6 address: the port follows the closing bracket, the colons inside are its own.
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1 || close + 1 >= text.size() ||
            text[close + 1] != ':') {
            error = "--kiss-tcp needs [ADDRESS]:PORT for an IPv6 address, not \"" +
                    std::string(text) + "\"";
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        // The last colon splits host from port: "host:80" gives "host". ":80" has no host and is
        // rejected.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos || colon == 0) {
            error = "--kiss-tcp needs HOST:PORT, not \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        host = text.substr(0, colon);
        // For example, "::1:8001" would leave the host "::1", which is refused so the address is
        // not split wrongly.
        if (host.find(':') != std::string_view::npos) {
            error = "an IPv6 address needs brackets: [" + std::string(host) + "]:PORT";
            return std::nullopt;
        }
        portText = text.substr(colon + 1);
    }
    const auto port = PositiveNumber<std::uint16_t>(portText);
    if (!port) {
        error = "--kiss-tcp needs HOST:PORT with a port from 1 to 65535, not \"" +
                std::string(text) + "\"";
        return std::nullopt;
    }
    LinkTarget target;
    target.host = host;
    target.port = *port;
    return target;
}

// "COM3:1200" gives device "COM3" at 1200 baud. Without a colon the whole text is the device at
// the struct's default baud. "/dev/ttyUSB0:" fails because its baud is empty, and ":9600" fails
// because it has no device.
std::optional<LinkTarget> ParseSerialTarget(std::string_view text, std::string& error) {
    LinkTarget target;
    target.kind = LinkTarget::Kind::Serial;
    target.device = text;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const auto baud = PositiveNumber<std::int32_t>(text.substr(colon + 1));
        if (!baud) {
            error = "--kiss-serial needs DEVICE or DEVICE:BAUD, not \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        target.device = text.substr(0, colon);
        target.baud = *baud;
    }
    if (target.device.empty()) {
        error = "--kiss-serial needs a DEVICE";
        return std::nullopt;
    }
    return target;
}

std::string LinkTargetText(const LinkTarget& target) {
    if (target.kind == LinkTarget::Kind::Serial) {
        return target.device + " at " + std::to_string(target.baud) + " baud";
    }
    const bool ipv6 = target.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
}

} // namespace tarvolin
