/*
 * Checks the four station values in a fixed order (callsign, latitude, longitude, NORAD ID) and
 * reports only the first that fails, with the text the user is shown. Each check is a plain
 * character scan that does not depend on the locale. Coordinates also parse their whole degrees to
 * hold them to the hemisphere's limit.
 */
#include "core/station_values.h"

#include <algorithm>
#include <charconv>

namespace tarvolin {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "48.1N": up to three digits, an optional fraction, the hemisphere; no more than limit degrees.
bool IsCoordinate(std::string_view text, std::string_view hemispheres, int limit) {
    // Needs at least one digit plus the hemisphere letter, which must be one of hemispheres, e.g.
    // 'N' or 'S'.
    if (text.size() < 2 || hemispheres.find(text.back()) == std::string_view::npos) {
        return false;
    }
    const std::string_view number = text.substr(0, text.size() - 1);
    const std::size_t point = number.find('.');
    // With no point, substr takes npos as its length, so whole is the entire number.
    const std::string_view whole = number.substr(0, point);
    if (whole.empty() || whole.size() > 3 || !std::all_of(whole.begin(), whole.end(), IsDigit)) {
        return false;
    }
    // A fraction of only zeros lets a value sit exactly at the limit: 90.0N passes, 90.1N and 91N
    // fail.
    bool fractionZero = true;
    if (point != std::string_view::npos) {
        const std::string_view fraction = number.substr(point + 1);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), IsDigit)) {
            return false;
        }
        fractionZero = fraction.find_first_not_of('0') == std::string_view::npos;
    }
    int degrees = 0;
    // whole is one to three checked digits, so the parse fits an int.
    std::from_chars(whole.data(), whole.data() + whole.size(), degrees);
    return degrees < limit || (degrees == limit && fractionZero);
}

bool IsCallsign(std::string_view text) {
    // Only ASCII letters, digits, '-' and '/', so "DL0ABC-1" passes while "DL0 ABC" fails on its
    // space.
    return !text.empty() && text.size() <= 20 && std::all_of(text.begin(), text.end(), [](char c) {
        return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
               c == '/';
    });
}

} // namespace

std::optional<StationProblem> CheckStationValues(std::string_view callsign,
                                                 std::string_view latitude,
                                                 std::string_view longitude,
                                                 std::string_view noradId) {
    if (!IsCallsign(callsign)) {
        return StationProblem{StationField::Callsign,
                              "1 to 20 letters, digits, - and /, e.g. DL0ABC-1"};
    }
    if (!IsCoordinate(latitude, "NS", 90)) {
        return StationProblem{StationField::Latitude, "degrees and N or S, e.g. 48.1N"};
    }
    if (!IsCoordinate(longitude, "EW", 180)) {
        return StationProblem{StationField::Longitude, "degrees and E or W, e.g. 11.6E"};
    }
    // Digits only, at most nine, so the number stays below 10^9; leading zeros are accepted.
    if (noradId.empty() || noradId.size() > 9 ||
        !std::all_of(noradId.begin(), noradId.end(), IsDigit)) {
        return StationProblem{StationField::NoradId, "a number of 1 to 9 digits, e.g. 99999"};
    }
    return std::nullopt;
}

} // namespace tarvolin
