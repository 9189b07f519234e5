/*
 * Reads LOCALAPPDATA as wide text and converts it to UTF-8; an unset or empty value gives ".".
 */
#include "platform/user_folders.h"

#include "platform/windows_text.h"

#include <cstdlib>

namespace tarvolin {

std::string UserStateFolder() {
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    return local != nullptr && *local != L'\0' ? Utf8FromWide(local) : std::string(".");
}

} // namespace tarvolin
