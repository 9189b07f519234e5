#pragma once

namespace tarvolin {

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG), "." when it is not a
// single ASCII character.
char SystemDecimalSeparator();

} // namespace tarvolin
