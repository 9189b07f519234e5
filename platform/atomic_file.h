#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

// Writes a file, by its UTF-8 path, so that it appears whole or not at all. The data goes to a
// new file in the target's folder, is synced to the disk, and on Commit replaces the target in
// one rename. A failed write leaves an earlier file whole and no partial or temporary file
// behind, also when the program is ended by a signal (Linux) or Ctrl+C (Windows).
//
// On Linux the new file is unnamed until Commit (or, where the file system has none, a hidden
// temporary one that a signal handler removes) and the folder is synced after the rename; on
// Windows it is a temporary file named ".tarvolin-…", flushed and moved over the target with
// write-through.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string targetPath);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Write(std::string_view data);
    bool Commit();
    // Why the file could not be written, once Write or Commit returned false.
    const std::string& Error() const { return error_; }

  private:
    bool Flush();
    bool WriteAll(std::string_view data);
    bool Fail(const char* what);
    void Discard();
    // A short hidden name in the folder, free at the moment; its length does not depend on the
    // target's, so a target name of any allowed length can be written.
    static std::string TemporaryName(const std::string& folder);

    std::string target_;
    std::string folder_;   // with its closing "/", or empty for the current folder
    std::string tempPath_; // set while a named temporary file exists
    static constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle; // a file descriptor or a Windows HANDLE
    std::string buffer_;
    std::string error_;
};

} // namespace tarvolin
