/*
 * Uses the first non-empty variable among LC_ALL, LC_NUMERIC and LANG, in that order, and maps its
 * locale name to a separator; "." when none is set.
 */
#include "platform/decimal_separator.h"

#include <cstdlib>

namespace tarvolin {

char SystemDecimalSeparator() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LocaleNameDecimalSeparator(value);
        }
    }
    return '.';
}

} // namespace tarvolin
