#pragma once

// Text at the Windows edge: paths and messages are UTF-8 everywhere else.

#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

// The UTF-16 form of a UTF-8 path; empty (and the last error set) when it is not valid UTF-8.
std::optional<std::wstring> WidePath(std::string_view utf8);

std::string Utf8FromWide(std::wstring_view wide);

// The text for a Windows error code, worded as on Linux where both systems know the error.
std::string WindowsErrorText(unsigned long code);

} // namespace tarvolin
