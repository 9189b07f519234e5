#include "platform/file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {

ReadableFile::ReadableFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error_ = LastSystemError();
        return;
    }
    handle_ = fd;
}

ReadableFile::~ReadableFile() {
    if (IsOpen()) {
        ::close(static_cast<int>(handle_));
    }
}

std::optional<FileStatus> ReadableFile::Status() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    FileStatus status;
    status.id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    status.kind = S_ISDIR(info.st_mode)   ? FileKind::Folder
                  : S_ISREG(info.st_mode) ? FileKind::Regular
                                          : FileKind::Other;
    status.size = static_cast<std::uint64_t>(info.st_size);
    return status;
}

std::ptrdiff_t ReadableFile::Read(std::uint8_t* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, size);
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            error_ = LastSystemError();
            return -1;
        }
    }
}

std::optional<FileId> FileIdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string AppendAndSync(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    std::string reason = written ? std::string() : LastSystemError();
    if (fd >= 0) {
        ::close(fd);
    }
    return reason;
}

bool SyncFileDescriptor(int fd) {
    return ::fsync(fd) == 0;
}

std::string LastSystemError() {
    return std::strerror(errno);
}

} // namespace tarvolin
