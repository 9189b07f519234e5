#pragma once

#include "core/frame_line_list.h"
#include "core/frame_line_writer.h"
#include "core/record_table.h"
#include "core/record_texts.h"
#include "platform/file_id.h"

#include "platform/atomic_file.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvolin {

inline constexpr std::string_view kNoInputFile = "no input file";

struct ExportOutcome {
    bool written = false;
    std::string path;   // the file that was (or would have been) written
    std::string status; // the status line's text
};

// The three file exports, named after the log read last (logPath). Each reports "no input file"
// when no log was read, "<path> has been written" once the file is complete, or why it could not
// be written. No export replaces a log read in the load (logsRead).
ExportOutcome WriteCsvFile(const RecordTable& records, const std::string& logPath,
                           std::span<const FileId> logsRead, char decimalSeparator);
ExportOutcome WriteTlmFile(const RecordTexts& valueTexts, const std::string& logPath,
                           std::span<const FileId> logsRead);
ExportOutcome WriteHexFile(const FrameLineList& frameLines, const std::string& logPath,
                           std::span<const FileId> logsRead);

// An export written while its content is formed: each piece goes to the new file (unnamed until
// it is complete), so no content needs to be kept. Finish names it as WriteExportFile would have,
// with the same checks and texts (once); a file never finished is dropped.
class StreamedExportFile {
  public:
    StreamedExportFile(std::string path, std::string logPath);

    // False once a piece could not be written; Finish then says why.
    bool Write(std::string_view piece) { return writer_ && writer_->Write(piece); }
    ExportOutcome Finish(std::span<const FileId> logsRead);

  private:
    std::string path_;
    std::string logPath_;
    std::optional<AtomicFileWriter> writer_; // none once refused
};

// The HEX file of a load, written while its logs are read: each frame's line goes to the new
// file (unnamed until it is complete) as the frame is listed, so no frame needs to be kept.
// Finish names it as WriteHexFile would have, with the same checks and texts, or drops it.
class StreamedHexFile {
  public:
    // logPath: the log read last, which names the file.
    explicit StreamedHexFile(const std::string& logPath);
    ~StreamedHexFile();
    StreamedHexFile(const StreamedHexFile&) = delete;
    StreamedHexFile& operator=(const StreamedHexFile&) = delete;

    void Append(std::span<const std::uint8_t> rawContent) { lines_.Line(rawContent); }
    ExportOutcome Finish(std::span<const FileId> logsRead);

  private:
    std::unique_ptr<StreamedExportFile> file_; // none without a log
    FrameLineWriter lines_;
};

// Writes what produce gives to path through a temporary file, unless path is the log itself or
// another log that was read.
ExportOutcome WriteExportFile(const std::string& path, const std::string& logPath,
                              std::span<const FileId> logsRead,
                              const std::function<bool(AtomicFileWriter&)>& produce);

} // namespace tarvolin
