#pragma once

#include <string_view>

namespace tarvolin {

// The decimal separator of the user's locale, "." when it is not a single ASCII character. On
// Linux the locale named by LC_ALL, else LC_NUMERIC, else LANG decides, also when it is not
// installed; on Windows the user's regional settings.
char SystemDecimalSeparator();

// The decimal separator of a POSIX locale name such as "de_DE.UTF-8", "fr", "en_ZA" or "C", as
// Qt's locale data gives it; "." for names it does not know.
char LocaleNameDecimalSeparator(std::string_view name);

} // namespace tarvolin
