#pragma once

#include "core/frame_handler.h"
#include "core/frame_text.h"
#include "platform/file_id.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarvolin {

struct LogReadResult {
    bool opened = false; // reading began; what was read before a failure stays
    bool ok = false;
    std::string error; // why the log could not be read (wholly), when !ok
    FileId file;       // the file that was opened
    LogFormat format = LogFormat::Kiss;
    bool stopped = false;        // the progress callback stopped the reading
    bool textReadAsKiss = false; // text, but not of a text log's form: read as KISS
};

// How a log is read, by its first piece (up to a mebibyte, as the reader takes it): its format,
// and whether it is text that is read as KISS for want of a text log's form.
struct LogShape {
    LogFormat format = LogFormat::Kiss;
    bool textReadAsKiss = false;
};
LogShape LogShapeOf(std::string_view start);

// The size of the pieces in which logs are read.
inline constexpr std::size_t kLogPieceSize = std::size_t{1} << 20;

// "no frames found", and why when the log is text that was read as KISS.
std::string NoFramesText(const LogReadResult& result);

// Called after each piece of a log (at most 1 MiB) has been handled, with the bytes of the log
// read so far and the bytes it is read to; false stops the reading there: what was read stays,
// a frame still open is dropped.
using ReadProgress = std::function<bool(std::uint64_t bytesDone, std::uint64_t bytesTotal)>;

// Reads a file from start to end in pieces of up to a mebibyte. Only regular files are read,
// and only as many bytes as the file held when it was opened, so a growing or endless file
// cannot keep the reader busy; one that shrinks, or memory that runs out, ends the reading with
// what was read so far. When the file cannot be opened no piece is handed on. Before the first
// piece, `opened` is given the file, which whoever keeps it may read again later.
using OpenedFile = std::function<void(const std::shared_ptr<ReadableFile>& file)>;
LogReadResult ReadFileInPieces(const std::string& path,
                               const std::function<void(std::span<const std::uint8_t>)>& piece,
                               const ReadProgress& progress = {}, const OpenedFile& opened = {});

// Reads one log, of whichever format its start shows, and hands each frame to the handler.
LogReadResult ReadLog(const std::string& path, FrameHandler& handler,
                      const ReadProgress& progress = {});

} // namespace tarvolin
