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
    // Undo the escaping; a FESC before any other byte, or at the end, stays as it is.
    std::size_t length = 0;
    const std::size_t size = content.size();
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t byte = content[i];
        if (byte == kFesc && i + 1 < size &&
            (content[i + 1] == kTfend || content[i + 1] == kTfesc)) {
            byte = content[i + 1] == kTfend ? kFend : kFesc;
            ++i;
        }
        if (length < kFrameBufferSize) {
            state_.FrameBuffer[length + 1] = byte;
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
