#pragma once

#include "core/file_id.h"
#include "core/kiss_reader.h"

#include <cstdint>
#include <string>

namespace tarvolin {

struct LogReadResult {
    bool opened = false; // reading began; what was read before a failure stays
    bool ok = false;
    std::string error; // why the log could not be read (wholly), when !ok
    FileId file;       // the file that was opened
};

// Reads one KISS log file from start to end and hands each frame to the sink. Only regular files
// are read, and only as many bytes as the file held when it was opened, so a growing or endless
// file cannot keep the reader busy; one that shrinks, or memory that runs out, ends the reading
// with what was read so far. When the file cannot be opened nothing reaches the sink.
LogReadResult ReadKissLog(const std::string& path, const FrameSink& sink);

} // namespace tarvolin
