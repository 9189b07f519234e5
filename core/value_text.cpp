#include "core/value_text.h"

#include <charconv>
#include <cmath>

namespace tarvolin {

std::string ValueText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        return {};
    }
    // to_chars never looks at the C locale, unlike printf, so the separator is ours to set.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc{}) {
        return {};
    }
    std::string text(buffer, result.ptr);
    if (const auto point = text.find('.'); point != std::string::npos) {
        text[point] = decimalSeparator;
    }
    return text;
}

} // namespace tarvolin
