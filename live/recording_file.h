#pragma once

#include <QFile>

#include <cstdint>
#include <span>
#include <string>

namespace tarvolin {

// The log a live session records: opened for appending (an existing log is never truncated, only
// continued) and written whole frames at a time as they arrive, so that a crash or a pulled cable
// loses at most the frame in flight.
class RecordingFile {
  public:
    bool Open(const std::string& path, std::string& error);
    // Writes the bytes through to the system. A write that fails leaves the file as it was
    // before it, so the log never ends in half a frame.
    bool Append(std::span<const std::uint8_t> bytes, std::string& error);
    // Syncs the log to the disk and closes it.
    bool Close(std::string& error);
    bool IsOpen() const { return file_.isOpen(); }
    const std::string& Path() const { return path_; }

  private:
    QFile file_;
    std::string path_;
};

} // namespace tarvolin
