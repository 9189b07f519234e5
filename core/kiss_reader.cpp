#include "core/kiss_reader.h"

#include "core/wod_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    int get() const { return fd_; }

  private:
    int fd_;
};

class BusyPointer {
  public:
    explicit BusyPointer(const CoreCallbacks& callbacks) : callbacks_(callbacks) {
        if (callbacks_.SetBusy) {
            callbacks_.SetBusy(true);
        }
    }
    ~BusyPointer() {
        if (callbacks_.SetBusy) {
            callbacks_.SetBusy(false);
        }
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    const CoreCallbacks& callbacks_;
};

const std::uint8_t* FindFend(const std::uint8_t* begin, const std::uint8_t* end) {
    return static_cast<const std::uint8_t*>(std::memchr(begin, kFend, end - begin));
}

} // namespace

void KissStreamReader::Feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        switch (mode_) {
        case Mode::BetweenFrames:
            mode_ = *p == kFend ? Mode::InFrame : Mode::StrayStretch;
            ++p;
            break;
        case Mode::StrayStretch: {
            const std::uint8_t* fend = FindFend(p, end);
            if (fend == nullptr) {
                p = end;
            } else {
                p = fend + 1;
                mode_ = Mode::BetweenFrames;
            }
            break;
        }
        case Mode::InFrame: {
            const std::uint8_t* fend = FindFend(p, end);
            if (fend == nullptr) {
                pending_.insert(pending_.end(), p, end);
                p = end;
                break;
            }
            if (pending_.empty()) {
                HandleFrame({p, fend});
            } else {
                pending_.insert(pending_.end(), p, fend);
                HandleFrame(pending_);
                pending_.clear();
            }
            p = fend + 1;
            mode_ = Mode::BetweenFrames;
            break;
        }
        }
    }
}

void KissStreamReader::Finish() {
    if (mode_ == Mode::InFrame) {
        HandleFrame(pending_);
        pending_.clear();
    }
    mode_ = Mode::BetweenFrames;
}

void KissStreamReader::HandleFrame(std::span<const std::uint8_t> content) {
    const bool stamp = !content.empty() && content[0] == kStampCommand;
    if (stamp) {
        ++stats_.stampFrames;
    } else {
        state_.FrameHexList.Append(content);
        ++stats_.framesListed;
    }
    // Undo the escaping; a FESC before any other byte, or at the end, stays as it is. Runs
    // between escapes are copied whole; only the first 512 bytes reach the buffer.
    std::size_t length = 0;
    const std::uint8_t* p = content.data();
    const std::uint8_t* const end = p + content.size();
    std::uint8_t* const buffer = state_.FrameBuffer.data() + 1;
    while (p < end) {
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, end - p));
        const std::uint8_t* runEnd = escape == nullptr ? end : escape;
        const auto run = static_cast<std::size_t>(runEnd - p);
        if (length < kFrameBufferSize) {
            // memmove stays a library call; an inlined memcpy became a slow `rep movs` here.
            std::memmove(buffer + length, p, std::min(run, kFrameBufferSize - length));
        }
        length += run;
        p = runEnd;
        if (p == end) {
            break;
        }
        std::uint8_t byte = kFesc;
        if (p + 1 < end && (p[1] == kTfend || p[1] == kTfesc)) {
            byte = p[1] == kTfend ? kFend : kFesc;
            ++p;
        }
        ++p;
        if (length < kFrameBufferSize) {
            buffer[length] = byte;
        }
        ++length;
    }
    state_.FrameLength = length;
    if (!stamp && length > kDecodeThreshold) {
        DecodeWodFrame(state_, callbacks_, stats_);
    }
}

LogReadResult ReadKissLog(const std::string& path, ProgramState& state,
                          const CoreCallbacks& callbacks) {
    LogReadResult result;
    {
        BusyPointer busy(callbacks);
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0) {
            result.error = std::strerror(errno);
            return result;
        }
        struct stat info {};
        if (::fstat(file.get(), &info) != 0) {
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
        result.ok = true;
        KissStreamReader reader(state, callbacks, result.stats);
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        std::vector<std::uint8_t> buffer(kChunk);
        std::uint64_t left = static_cast<std::uint64_t>(info.st_size);
        while (left > 0) {
            const ssize_t got =
                ::read(file.get(), buffer.data(),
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
                break; // the file shrank while it was read
            }
            reader.Feed({buffer.data(), static_cast<std::size_t>(got)});
            left -= static_cast<std::uint64_t>(got);
        }
        reader.Finish();
    }
    if (callbacks.RefreshAfterLoad) {
        callbacks.RefreshAfterLoad();
    }
    return result;
}

} // namespace tarvolin
