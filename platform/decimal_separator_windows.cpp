#include "platform/decimal_separator.h"

#include <windows.h>

namespace tarvolin {

char SystemDecimalSeparator() {
    wchar_t text[8] = {};
    // The length counts the closing null.
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
    return length == 2 && text[0] > L' ' && text[0] < 128 ? static_cast<char>(text[0]) : '.';
}

} // namespace tarvolin
