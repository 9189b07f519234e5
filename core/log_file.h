#pragma once

#include "core/file_id.h"
#include "core/kiss_reader.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarvolin {

struct LogReadResult {
    bool opened = false; // reading began; what was read before a failure stays
    bool ok = false;
    std::string error;    // why the log could not be read (wholly), when !ok
    FileId file;          // the file that was opened
    bool stopped = false; // the progress callback stopped the reading
};

// Called after each piece of a log (at most 1 MiB) has been handed to the sink, with the bytes
// of the log read so far and the bytes it is read to; false stops the reading there: what was
// read stays, a frame still open is dropped.
using ReadProgress = std::function<bool(std::uint64_t bytesDone, std::uint64_t bytesTotal)>;

// Reads one KISS log file from start to end and hands each frame to the sink. Only regular files
// are read, and only as many bytes as the file held when it was opened, so a growing or endless
// file cannot keep the reader busy; one that shrinks, or memory that runs out, ends the reading
// with what was read so far. When the file cannot be opened nothing reaches the sink.
LogReadResult ReadKissLog(const std::string& path, const FrameSink& sink,
                          const ReadProgress& progress = {});

} // namespace tarvolin
