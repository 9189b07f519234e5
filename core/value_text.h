#pragma once

#include <cstddef>
#include <string>

namespace tarvolin {

// A channel value with the number pattern "0.00": rounded to two decimals, at least one digit
// before the separator, no thousands separator, a leading "-" when negative.
std::string ValueText(double value, char decimalSeparator);

// The same text appended to out, without a temporary string.
void AppendValueText(std::string& out, double value, char decimalSeparator);

// The most characters a value's text takes: a sign, 309 digits, the separator and two decimals.
inline constexpr std::size_t kMaxValueText = 320;
// The same text written at `at`, which has room for kMaxValueText characters; returns its end
// (the CSV writer's hot path: a record's values formed in one piece).
char* PutValueText(char* at, double value, char decimalSeparator);

} // namespace tarvolin
