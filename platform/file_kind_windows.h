#pragma once

#include <windows.h>

#include <string>

namespace tarvolin {

// Why a file opened with FILE_FLAG_OPEN_REPARSE_POINT is no regular file, for a message; empty
// when it is one.
inline std::string NotARegularFile(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        return "it is a pipe or a device, not a regular file";
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return "what it is cannot be told";
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "it is a symbolic link";
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "it is a folder";
    }
    return {};
}

} // namespace tarvolin
