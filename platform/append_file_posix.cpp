/*
 * Implements AppendFile on POSIX over a file descriptor kept in handle_. Open makes or opens the
 * file without blocking and keeps it only when it is a regular file. Reads go through pread at
 * given offsets, and writes rely on O_APPEND to land at the end. ReadAt, Write and Truncate retry
 * a call that EINTR interrupted.
 */
#include "platform/append_file.h"

#include "platform/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

AppendFile::~AppendFile() {
    Close();
}

bool AppendFile::Open(const std::string& path) {
    Close();
    // Without O_NONBLOCK, opening a FIFO for writing waits for a reader.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    // ENXIO is how a non-blocking open reports a FIFO or device it cannot open, so it gets a plain
    // reason.
    if (fd < 0) {
        error_ =
            errno == ENXIO ? "it is a FIFO or a device, not a regular file" : LastSystemError();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = LastSystemError();
        ::close(fd);
        return false;
    }
    // Anything else the open let through, a FIFO say, is caught here, and its descriptor is closed
    // before returning.
    if (!S_ISREG(info.st_mode)) {
        error_ = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, O_APPEND); // a regular file never blocks; the flag only goes
    handle_ = fd;
    return true;
}

std::optional<std::uint64_t> AppendFile::Size() {
    struct stat info {};
    if (::fstat(Fd(handle_), &info) != 0) {
        error_ = LastSystemError();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// pread takes its own offset and leaves the file offset alone, so reading never disturbs where
// writes go.
std::ptrdiff_t AppendFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t got =
            ::pread(Fd(handle_), into.data(), into.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            error_ = LastSystemError();
            return -1;
        }
    }
}

std::ptrdiff_t AppendFile::Write(std::span<const std::uint8_t> bytes) {
    for (;;) {
        const ssize_t written = ::write(Fd(handle_), bytes.data(), bytes.size());
        if (written >= 0) {
            return written;
        }
        if (errno != EINTR) {
            error_ = LastSystemError();
            return -1;
        }
    }
}

bool AppendFile::Truncate(std::uint64_t size) {
    for (;;) {
        if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0) {
            return true;
        }
        if (errno != EINTR) {
            error_ = LastSystemError();
            return false;
        }
    }
}

bool AppendFile::Sync() {
    if (::fsync(Fd(handle_)) != 0) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

bool AppendFile::Close() {
    if (!IsOpen()) {
        return true;
    }
    const int fd = Fd(handle_);
    handle_ = kNoHandle;
    // handle_ is cleared first, so even a failed close leaves the object closed; EINTR is taken as
    // closed, not retried.
    if (::close(fd) != 0 && errno != EINTR) {
        error_ = LastSystemError();
        return false;
    }
    return true;
}

} // namespace tarvolin
