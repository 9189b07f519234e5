#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvolin {

// A regular file, by its UTF-8 path, opened to be read and continued at its end (made when
// missing). Opening never waits: on Linux it does not block on a FIFO without a reader, and
// anything but a regular file (a FIFO, a device, a folder) is refused once opened.
class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != kNoHandle; }
    // Why the last operation that failed did.
    const std::string& Error() const { return error_; }

    std::optional<std::uint64_t> Size();
    // Reads up to into.size() bytes at offset: the count read, 0 at the end, -1 on an error.
    std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);
    // One write at the end of the file: the count written, which may be short, or -1 on an
    // error (0 bytes are never asked for).
    std::ptrdiff_t Write(std::span<const std::uint8_t> bytes);
    bool Truncate(std::uint64_t size);
    // Syncs the file to the disk.
    bool Sync();
    bool Close();

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor or a Windows HANDLE
    std::string error_;
};

} // namespace tarvolin
