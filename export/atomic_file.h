#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

// Writes a file so that it appears whole or not at all. The data goes to an unnamed file in the
// target's folder (or, where the file system has none, to a hidden temporary one that a signal
// handler removes), is synced to the disk, and on Commit replaces the target in one rename,
// after which the folder is synced too. A failed write leaves an earlier file whole and no
// partial or temporary file behind, also when the program is ended by a signal.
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

    std::string target_;
    std::string folder_;   // with its closing "/", or empty for the current folder
    std::string tempPath_; // set while a named temporary file exists
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
};

} // namespace tarvolin
