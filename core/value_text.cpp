#include "core/value_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarvolin {

void AppendValueText(std::string& out, double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        return;
    }
    // to_chars never looks at the C locale, unlike printf, so the separator is ours to set.
    // The largest double takes 309 digits before the point.
    char buffer[320];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc{}) {
        return;
    }
    if (char* point = static_cast<char*>(std::memchr(buffer, '.', result.ptr - buffer))) {
        *point = decimalSeparator;
    }
    out.append(buffer, result.ptr);
}

std::string ValueText(double value, char decimalSeparator) {
    std::string text;
    AppendValueText(text, value, decimalSeparator);
    return text;
}

} // namespace tarvolin
