#pragma once

#include <sys/stat.h>

#include <string>

namespace tarvolin {

// Why a file of this mode (as fstat gives it) is no regular file, for a message.
inline std::string NotARegularFile(mode_t mode) {
    return S_ISDIR(mode)    ? "it is a folder"
           : S_ISFIFO(mode) ? "it is a FIFO (a named pipe), not a regular file"
           : S_ISLNK(mode)  ? "it is a symbolic link"
                            : "it is a device or a socket, not a regular file";
}

} // namespace tarvolin
