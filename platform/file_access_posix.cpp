/*
 * Implements ReadableFile, AppendableFile and the file helpers on POSIX file descriptors. Opening
 * for reading uses O_NONBLOCK, so a FIFO or a device cannot stall the open. Reads use pread, so
 * threads sharing one descriptor never move a shared offset. AppendableFile opens with O_APPEND
 * and refuses anything that is not a regular file. Append notes the size before writing, so a
 * partly written record can be cut away. Failures store strerror(errno) text in error_.
 */
#include "platform/file_access.h"

#include "platform/file_kind_posix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {

ReadableFile::ReadableFile(const std::string& path) {
    // O_NOCTTY keeps an opened terminal from becoming the process's controlling terminal.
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
    // fstat on the open descriptor describes the file that was opened, even if its path has since
    // been renamed or replaced.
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

std::ptrdiff_t ReadableFile::ReadAt(std::uint64_t offset, std::uint8_t* into,
                                    std::size_t size) const {
    for (;;) {
        // Retried only when a signal interrupted it; -1 with any other errno goes back for
        // LastSystemError to word.
        const ssize_t got =
            ::pread(static_cast<int>(handle_), into, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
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

AppendableFile::AppendableFile(const std::string& path) {
    // Never through a symbolic link (its target is not ours to write), and never waiting on a
    // FIFO or a device, which are refused once open.
    const int fd =
        ::open(path.c_str(),
               O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // O_NOFOLLOW fails with ELOOP on a final symbolic link, so that case is named plainly.
        error_ = errno == ELOOP    ? std::string("it is a symbolic link")
                 : errno == EISDIR ? std::string("it is a folder")
                                   : LastSystemError();
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = LastSystemError();
        ::close(fd);
        return;
    }
    // A FIFO or a device, opened without waiting, is refused here before anything is written to
    // it.
    if (!S_ISREG(info.st_mode)) {
        error_ = NotARegularFile(info.st_mode);
        ::close(fd);
        return;
    }
    handle_ = fd;
}

AppendableFile::~AppendableFile() {
    if (IsOpen()) {
        ::close(static_cast<int>(handle_));
    }
}

std::optional<bool> AppendableFile::EndsMidLine() {
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    // An empty file has no last line, so it counts as ending cleanly.
    if (info.st_size == 0) {
        return false;
    }
    char last = 0;
    for (;;) {
        // The last byte sits at st_size - 1, for example offset 9 in a 10-byte file. A count of 0
        // means the file shrank after fstat.
        const ssize_t got = ::pread(fd, &last, 1, info.st_size - 1);
        if (got == 1) {
            return last != '\n';
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        error_ = got < 0 ? LastSystemError() : std::string("the file ended while it was read");
        return std::nullopt;
    }
}

bool AppendableFile::Append(std::string_view text) {
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    // The size before the write is the point a torn record is cut back to.
    if (::fstat(fd, &info) != 0) {
        error_ = LastSystemError();
        return false;
    }
    // One write; one cut short (a full disk) is followed by a second for the rest, which either
    // completes the record or gives the reason.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t got = ::write(fd, text.data() + written, text.size() - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error_ = got < 0 ? LastSystemError() : std::string("nothing could be written");
            // The file is cut back only when part of the record landed. For example, if 40 of 100
            // bytes went out before the disk filled, the file returns to its earlier size and is
            // synced.
            if (written > 0 && ::ftruncate(fd, info.st_size) == 0) {
                ::fsync(fd); // the torn record is gone
            }
            return false;
        }
        written += static_cast<std::size_t>(got);
    }
    // Success means the whole record has reached the disk, not just the cache.
    if (::fsync(fd) != 0) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

bool SyncFileDescriptor(int fd) {
    return ::fsync(fd) == 0;
}

// Reads errno, so call it before anything else can change errno.
std::string LastSystemError() {
    return std::strerror(errno);
}

} // namespace tarvolin
