#include "core/value_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvolin {
namespace {

// Magnitudes below this take the integer path: their hundredths stay far below 2^63.
constexpr double kIntegerPathLimit = 1e15;

// The magnitude of value in hundredths, rounded as to_chars rounds: to the nearest, a tie to the
// even neighbour, from the double's exact binary value (never from a rounded value * 100).
std::uint64_t RoundedHundredths(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074; // of the mantissa's lowest bit; subnormals have no hidden bit
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // Below 2^60, and exact; the value's magnitude in hundredths is product * 2^exponent, where
    // exponent is negative below the limit (every double from 2^52 on is whole).
    const std::uint64_t product = mantissa * 100;
    if (exponent < -61) {
        return 0; // under a quarter of a hundredth
    }
    const int shift = -exponent;
    const std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

} // namespace

char* PutValueText(char* at, double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        return at;
    }
    if (std::fabs(value) < kIntegerPathLimit) {
        // Formed from whole hundredths: several times quicker than to_chars with a precision.
        const std::uint64_t hundredths = RoundedHundredths(value);
        if (std::signbit(value)) {
            *at++ = '-'; // also for values that round to zero, as to_chars writes them
        }
        at = std::to_chars(at, at + kMaxValueText, hundredths / 100).ptr;
        const auto cents = static_cast<unsigned>(hundredths % 100);
        at[0] = decimalSeparator;
        at[1] = static_cast<char>('0' + cents / 10);
        at[2] = static_cast<char>('0' + cents % 10);
        return at + 3;
    }
    // to_chars never looks at the C locale, unlike printf, so the separator is ours to set.
    const auto result = std::to_chars(at, at + kMaxValueText, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc{}) {
        return at;
    }
    if (char* point = static_cast<char*>(std::memchr(at, '.', result.ptr - at))) {
        *point = decimalSeparator;
    }
    return result.ptr;
}

void AppendValueText(std::string& out, double value, char decimalSeparator) {
    char text[kMaxValueText];
    out.append(text, PutValueText(text, value, decimalSeparator));
}

std::string ValueText(double value, char decimalSeparator) {
    std::string text;
    AppendValueText(text, value, decimalSeparator);
    return text;
}

} // namespace tarvolin
