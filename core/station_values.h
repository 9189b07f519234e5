#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

// The values that name a receiving station to a telemetry server, as the user gives them.
enum class StationField { Callsign, Latitude, Longitude, NoradId };

struct StationProblem {
    StationField field;
    std::string need; // what the field needs, e.g. "degrees and N or S, e.g. 48.1N"
};

// The first value that a server could not take, and what it needs; empty when all are fine.
// A callsign is 1 to 20 letters, digits, '-' and '/'; a latitude or longitude degrees with an
// optional fraction and the hemisphere (48.1N, 11.6E), within 90 and 180; a NORAD ID 1 to 9
// digits.
std::optional<StationProblem> CheckStationValues(std::string_view callsign,
                                                 std::string_view latitude,
                                                 std::string_view longitude,
                                                 std::string_view noradId);

} // namespace tarvolin
