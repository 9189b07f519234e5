#include "core/log_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

LogReadResult ReadKissLog(const std::string& path, const FrameSink& sink,
                          const ReadProgress& progress) {
    LogReadResult result;
    // Opened without waiting, so a FIFO or a device cannot stall the reader before its type is
    // known; only regular files are read, and they never wait.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = "it is a folder, not a log file";
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = "it is not a regular file";
        return result;
    }
    result.opened = true;
    result.ok = true;
    result.file = {static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
    try {
        KissStreamReader reader(sink);
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        std::vector<std::uint8_t> buffer(kChunk);
        const auto size = static_cast<std::uint64_t>(info.st_size);
        std::uint64_t left = size;
        while (left > 0) {
            const ssize_t got =
                ::read(file.Get(), buffer.data(),
                       static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                result.error = std::string("reading stopped early: ") + std::strerror(errno);
                result.ok = false;
                break;
            }
            if (got == 0) {
                result.error = "it shrank while it was read";
                result.ok = false;
                break;
            }
            reader.Feed({buffer.data(), static_cast<std::size_t>(got)});
            left -= static_cast<std::uint64_t>(got);
            if (progress && !progress(size - left, size)) {
                result.stopped = true;
                break;
            }
        }
        if (!result.stopped) {
            reader.Finish();
        }
    } catch (const std::bad_alloc&) {
        // What was read before stays; the frame in hand is lost.
        result.error = "not enough memory";
        result.ok = false;
    }
    return result;
}

} // namespace tarvolin
