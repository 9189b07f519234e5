#pragma once

#include <string>

namespace tarvolin {

// A channel value with the number pattern "0.00": rounded to two decimals, at least one digit
// before the separator, no thousands separator, a leading "-" when negative.
std::string ValueText(double value, char decimalSeparator);

// The same text appended to out, without a temporary string (the CSV writer's hot path).
void AppendValueText(std::string& out, double value, char decimalSeparator);

} // namespace tarvolin
