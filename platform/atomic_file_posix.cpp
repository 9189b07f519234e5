#include "platform/atomic_file.h"

#include "platform/path_names.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The one named temporary file of this process, removed by the signal handler. Temporary files
// are named only where the file system has no unnamed ones, and exports run one at a time.
char gTempPath[PATH_MAX + 1];
volatile std::sig_atomic_t gTempNamed = 0;

extern "C" void RemoveTempFileAndDie(int signal) {
    if (gTempNamed != 0) {
        ::unlink(gTempPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs the handler for the signals that still have their default action.
void InstallCleanupHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kCleanupSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
                std::signal(signal, RemoveTempFileAndDie);
            }
        }
    });
}

// Holds the cleanup signals back while a temporary name exists for a moment.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kCleanupSignals) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

// The new file gets the read and write permissions of the file it replaces (never its set-user
// or set-group bits), or the usual mode for a new file.
mode_t ModeForTarget(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 0777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool SyncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot
    ::close(fd);
    return synced;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
    folder_ = target_.substr(0, FileNameStart(target_));
    const mode_t mode = ModeForTarget(target_);
    int fd =
        ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here: a named one, which the signal handler removes if need be.
        InstallCleanupHandler();
        SignalsHeld held;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tempPath_ = TemporaryName(folder_);
            fd = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd >= 0 && tempPath_.size() <= PATH_MAX) {
            std::memcpy(gTempPath, tempPath_.c_str(), tempPath_.size() + 1);
            gTempNamed = 1;
        } else if (fd < 0) {
            tempPath_.clear();
        }
    }
    if (fd < 0) {
        Fail("cannot create a file in its folder");
        return;
    }
    ::fchmod(fd, mode);
    handle_ = fd;
    buffer_.reserve(kWriteBufferSize);
}

bool AtomicFileWriter::WriteAll(std::string_view data) {
    const char* cursor = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(static_cast<int>(handle_), cursor, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return Fail("cannot write");
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (handle_ == kNoHandle || !Flush()) {
        return false;
    }
    // The data reaches the disk before the name does, so a power cut never leaves an empty file.
    if (::fsync(static_cast<int>(handle_)) != 0) {
        return Fail("cannot write it to the disk");
    }
    {
        SignalsHeld held;
        if (tempPath_.empty()) {
            // An unnamed file gets a short-lived name: linked, then renamed over the target.
            const std::string self = "/proc/self/fd/" + std::to_string(handle_);
            for (int attempt = 0; attempt < 100; ++attempt) {
                tempPath_ = TemporaryName(folder_);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath_.c_str(),
                             AT_SYMLINK_FOLLOW) == 0) {
                    break;
                }
                const int reason = errno;
                tempPath_.clear();
                if (reason != EEXIST) {
                    errno = reason;
                    return Fail("cannot name the file in its folder");
                }
            }
            if (tempPath_.empty()) {
                return Fail("cannot name the file in its folder");
            }
        }
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            return Fail("cannot replace the file");
        }
        tempPath_.clear();
        gTempNamed = 0;
    }
    const int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    if (::close(fd) != 0) {
        return Fail("cannot finish writing");
    }
    if (!SyncFolder(folder_)) {
        return Fail("cannot write its folder to the disk");
    }
    return true;
}

bool AtomicFileWriter::Fail(const char* what) {
    if (error_.empty()) {
        error_ = std::string(what) + " (" + std::strerror(errno) + ")";
    }
    Discard();
    return false;
}

void AtomicFileWriter::Discard() {
    if (handle_ != kNoHandle) {
        ::close(static_cast<int>(handle_));
        handle_ = kNoHandle;
    }
    if (!tempPath_.empty()) {
        SignalsHeld held;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        gTempNamed = 0;
    }
}

} // namespace tarvolin
