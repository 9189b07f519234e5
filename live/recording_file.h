#pragma once

#include "platform/append_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarvolin {

// How a piece of the recording reaches the file: by the file's own Write, unless a test puts in
// one that writes short or fails, as a full disk does. The count written, or -1.
using RecordingWrite =
    std::function<std::ptrdiff_t(AppendFile& file, std::span<const std::uint8_t> bytes)>;

// The log a live session records: a KISS log continued at its end, never truncated, and written
// in pieces of whole frames (a data frame after its stamp frame), those of one arrival in one
// write, so that a crash or a pulled cable loses at most the frames in flight.
class RecordingFile {
  public:
    explicit RecordingFile(RecordingWrite write = {}) : write_(std::move(write)) {}

    // Refuses, leaving it as it is: anything but a regular file (a FIFO, a device, a folder:
    // seen before it is opened, so nothing waits), a file that the reader would not take for a
    // KISS log (a frame file, a HEX file, text, or one that does not begin with a FEND), and one
    // that ends in more than a write cut short leaves. An existing log that ends in an unfinished
    // frame (the recording into it was cut short) is cut back to its last whole frame first.
    // Notes() then say what was done: a symbolic link followed, bytes cut off.
    bool Open(const std::string& path, std::string& error);
    // Writes the pieces through to the system, the i-th ending at ends[i]: how many of them,
    // from the first, are in the file whole (all unless writing failed, as error then says). The
    // part of a piece that a failed write left is cut off, so the log never ends in half a
    // frame.
    std::size_t Append(std::span<const std::uint8_t> pieces, std::span<const std::size_t> ends,
                       std::string& error);
    // Syncs the log to the disk and closes it.
    bool Close(std::string& error);
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Notes() const { return notes_; }

  private:
    bool CheckAndCutBack(const std::string& path, std::string& reason);

    RecordingWrite write_;
    AppendFile file_;
    std::string path_;
    std::vector<std::string> notes_;
};

} // namespace tarvolin
