#include "platform/file_lock.h"

#include "platform/file_access.h"
#include "platform/file_kind_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

std::string ReadSome(int fd) {
    char text[128];
    const ssize_t got = ::pread(fd, text, sizeof text, 0);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

} // namespace

FileLock::~FileLock() {
    Unlock();
}

FileLock::Outcome FileLock::TryLock(const std::string& path, const std::string& programName) {
    Unlock();
    holder_.clear();
    error_.clear();
    // Never through a symbolic link: taking the lock writes the file, and a link's target is not
    // ours to write. Nor waiting on a FIFO or a device, refused once open.
    const int fd = ::open(path.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error_ = errno == ELOOP    ? std::string("it is a symbolic link")
                 : errno == EISDIR ? std::string("it is a folder")
                                   : LastSystemError();
        return Outcome::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = LastSystemError();
    } else if (!S_ISREG(info.st_mode)) {
        error_ = NotARegularFile(info.st_mode);
    }
    if (!error_.empty()) {
        ::close(fd);
        return Outcome::Failed;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held) {
            holder_ = LockHolderName(ReadSome(fd));
        } else {
            error_ = LastSystemError();
        }
        ::close(fd);
        return held ? Outcome::Held : Outcome::Failed;
    }
    // Who holds it is only for messages: a lock file that cannot say so is locked all the same.
    const std::string text = LockHolderText(static_cast<std::uint64_t>(::getpid()), programName);
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t ignored = ::pwrite(fd, text.data(), text.size(), 0);
    }
    handle_ = fd;
    return Outcome::Taken;
}

void FileLock::Unlock() {
    if (Locked()) {
        ::close(static_cast<int>(handle_)); // releases the lock
        handle_ = kNoHandle;
    }
}

} // namespace tarvolin
