#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

// The receiving station, as a telemetry server of the SiDS kind wants it named.
struct StationSettings {
    std::string callsign;
    std::string latitude;  // e.g. "48.1N"
    std::string longitude; // e.g. "11.6E"
    std::string noradId;
};

struct ReceivedFrame {
    std::vector<std::uint8_t> bytes; // the AX.25 frame: unescaped, no KISS command byte
    std::int64_t receivedMs = 0;     // milliseconds since 1970 UTC
};

// The form of one frame's report: noradID, source, timestamp (ISO 8601 UTC with milliseconds),
// frame (upper-case hex), locator=longLat, longitude, latitude; every value percent-encoded.
std::string SidsFormBody(const StationSettings& station, const ReceivedFrame& frame);

// The address as it may be shown or logged: a user name and password in it become "***",
// whatever characters the password holds unencoded. Every message that names a server's
// address shows it through this.
std::string UrlForDisplay(const std::string& url);
// The password the address holds, as written there (maybe percent-encoded); empty when none.
std::string UrlPassword(const std::string& url);

// What names a frame in the record of frames sent: a 128-bit hash of its time and bytes, as 32
// lower-case hex digits.
std::string ForwardKey(const ReceivedFrame& frame);

} // namespace tarvolin
