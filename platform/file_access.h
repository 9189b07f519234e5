#pragma once

#include "platform/file_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

enum class FileKind { Regular, Folder, Other };

struct FileStatus {
    FileId id;
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
};

// A file opened for reading by its UTF-8 path. Opening never waits (a FIFO or a device cannot
// stall it) and also opens folders, so that Status can say what the path names.
class ReadableFile {
  public:
    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Why the file could not be opened, or why Status or Read failed.
    const std::string& Error() const { return error_; }

    std::optional<FileStatus> Status();
    // Reads up to size bytes at an offset: the count read, 0 at the end of the file, or -1 on an
    // error, which LastSystemError then words on the calling thread. Threads may read at once.
    std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const;

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor or a Windows HANDLE
    std::string error_;
};

// The file a path names, when it exists.
std::optional<FileId> FileIdOf(const std::string& path);

// A file kept open for appending records to it, made when missing (for its owner alone, on
// Linux). Each record goes in one write and reaches the disk before Append returns; a record the
// disk could take only in part is taken back, so that no torn record stays behind.
class AppendableFile {
  public:
    explicit AppendableFile(const std::string& path);
    ~AppendableFile();
    AppendableFile(const AppendableFile&) = delete;
    AppendableFile& operator=(const AppendableFile&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Why the file could not be opened, or why the last call failed.
    const std::string& Error() const { return error_; }

    // Whether the file's last line lacks its "\n" (false for an empty file); std::nullopt, with
    // Error set, when the file cannot be read.
    std::optional<bool> EndsMidLine();
    // False, with Error set, when the text could not be written whole and synced.
    bool Append(std::string_view text);

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor or a Windows HANDLE
    std::string error_;
};

// Syncs an open C run-time file descriptor (as QFile::handle gives it) to the disk.
bool SyncFileDescriptor(int fd);

// The text for the last error of a file operation, as the system words it.
std::string LastSystemError();

} // namespace tarvolin
