#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

// Writes a file through a temporary file in the same folder that is renamed into place on
// Commit, so a failed write leaves an earlier file whole and no partial file behind.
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
    std::string tempPath_;
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
};

} // namespace tarvolin
