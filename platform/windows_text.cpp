/*
 * Converts text between UTF-8 and UTF-16 at Windows calls and words Windows error codes as short
 * English messages. Paths are rejected when they are not valid UTF-8, while wide text is always
 * converted. An error is read from the thread's last error, so that read must come before any
 * other call that could overwrite it.
 */
#include "platform/windows_text.h"

#include "platform/file_access.h"

#include <windows.h>

namespace tarvolin {

std::optional<std::wstring> WidePath(std::string_view utf8) {
    // Empty input returns an empty path rather than nullopt, because a zero length would make the
    // conversion call fail.
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    // Called first without a buffer to learn the length. MB_ERR_INVALID_CHARS makes invalid bytes
    // fail with 0 instead of being replaced, which leaves ERROR_NO_UNICODE_TRANSLATION as the last
    // error.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // No flags are passed, so an unpaired surrogate becomes a replacement character rather than a
    // failure; if the length call does fail anyway, the result is empty.
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string WindowsErrorText(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "it is in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_INVALID_NAME:
        return "the name is not allowed on Windows";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "Cannot allocate memory";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_NO_UNICODE_TRANSLATION:
        return "the path is not valid UTF-8";
    default:
        break;
    }
    // Asks the system for its US English text in a buffer it allocates, which LocalFree releases.
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? Utf8FromWide({text, length}) : std::string();
    ::LocalFree(text);
    // Strips trailing newlines, periods and spaces so the text fits inside a sentence: a message
    // ending in ".\r\n" loses all three.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    // When no system text exists for a code, the bare number is shown.
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

std::string LastSystemError() {
    return WindowsErrorText(::GetLastError());
}

} // namespace tarvolin
