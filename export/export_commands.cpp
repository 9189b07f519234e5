/*
 * Turns each file export into an outcome carrying the status line's text. Each WriteXxxFile
 * reports "no input file" without a log, names its file after the log, and goes through
 * WriteExportFile. There, Refused turns down the log itself or any log that was read, an
 * AtomicFileWriter receives what produce writes, and Commit puts it in place. StreamedExportFile
 * opens its writer at once but runs the refusal only in Finish, so pieces written meanwhile go to
 * the temporary file and are dropped on refusal. StreamedHexFile feeds frame lines to one through
 * a FrameLineWriter.
 */
#include "export/export_commands.h"

#include "export/csv_export.h"
#include "export/export_paths.h"
#include "export/tlm_report.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <new>
#include <optional>

namespace tarvolin {
namespace {

ExportOutcome NoInputFile() {
    return {false, {}, std::string(kNoInputFile)};
}

ExportOutcome Written(const std::string& path) {
    return {true, path, path + " has been written"};
}

ExportOutcome NotWritten(const std::string& path, const std::string& reason) {
    return {false, path, path + " could not be written: " + reason};
}

// Why path must not be written: it is a log of the load.
std::optional<ExportOutcome> Refused(const std::string& path, const std::string& logPath,
                                     std::span<const FileId> logsRead) {
    // IsSameFile catches the log under its own text or another name for it; the id list then
    // catches every other log of the load.
    if (IsSameFile(path, logPath)) {
        return NotWritten(path, "it is the log itself");
    }
    // A path whose id can't be found is not refused by this test.
    if (const auto target = FileIdOf(path);
        target && std::find(logsRead.begin(), logsRead.end(), *target) != logsRead.end()) {
        return NotWritten(path, "it is a log that was read");
    }
    return std::nullopt;
}

} // namespace

ExportOutcome WriteExportFile(const std::string& path, const std::string& logPath,
                              std::span<const FileId> logsRead,
                              const std::function<bool(AtomicFileWriter&)>& produce) {
    // The refusal comes before the writer is built, so no temporary file is created for a refused
    // path.
    if (auto refused = Refused(path, logPath, logsRead)) {
        return *refused;
    }
    try {
        AtomicFileWriter writer(path);
        // When produce returns false Commit is skipped, the writer's destructor removes the
        // temporary file, and Error gives the reason recorded by the failed Write.
        if (!produce(writer) || !writer.Commit()) {
            return NotWritten(path, writer.Error());
        }
    } catch (const std::bad_alloc&) {
        return NotWritten(path, "not enough memory"); // the writer has removed its temporary file
    }
    return Written(path);
}

ExportOutcome WriteCsvFile(const RecordTable& records, const std::string& logPath,
                           std::span<const FileId> logsRead, char decimalSeparator) {
    if (logPath.empty()) {
        return NoInputFile();
    }
    return WriteExportFile(CsvPathFor(logPath), logPath, logsRead, [&](AtomicFileWriter& writer) {
        return writer.Write(CsvFileText(records, decimalSeparator));
    });
}

ExportOutcome WriteTlmFile(const RecordTexts& valueTexts, const std::string& logPath,
                           std::span<const FileId> logsRead) {
    if (logPath.empty()) {
        return NoInputFile();
    }
    return WriteExportFile(TlmPathFor(logPath), logPath, logsRead, [&](AtomicFileWriter& writer) {
        return writer.Write(TlmReportText(valueTexts));
    });
}

ExportOutcome WriteHexFile(const FrameLineList& frameLines, const std::string& logPath,
                           std::span<const FileId> logsRead) {
    if (logPath.empty()) {
        return NoInputFile();
    }
    return WriteExportFile(HexPathFor(logPath), logPath, logsRead, [&](AtomicFileWriter& writer) {
        // The callback passes each piece to the writer as WriteLines forms it and returns that
        // write's result to WriteLines.
        return frameLines.WriteLines([&](std::string_view piece) { return writer.Write(piece); });
    });
}

// writer_ is built in place, so the temporary file is created as soon as the object exists; path_
// is declared before writer_, so it is already set when the writer reads it.
StreamedExportFile::StreamedExportFile(std::string path, std::string logPath)
    : path_(std::move(path)), logPath_(std::move(logPath)), writer_(std::in_place, path_) {}

ExportOutcome StreamedExportFile::Finish(std::span<const FileId> logsRead) {
    // The refusal is checked only here, once the load has read all its logs and logsRead is
    // complete.
    if (auto refused = Refused(path_, logPath_, logsRead)) {
        writer_.reset(); // the new file goes, unnamed
        return *refused;
    }
    // After a failed Write the writer has already discarded its file, so Commit returns false and
    // Error keeps the first reason.
    if (!writer_->Commit()) {
        return NotWritten(path_, writer_->Error());
    }
    return Written(path_);
}

// file_ is declared before lines_, so it is set before the callback can run; without a log every
// piece is refused and Finish reports no input file.
StreamedHexFile::StreamedHexFile(const std::string& logPath)
    : file_(logPath.empty() ? nullptr
                            : std::make_unique<StreamedExportFile>(HexPathFor(logPath), logPath)),
      lines_([this](std::string_view piece) { return file_ != nullptr && file_->Write(piece); }) {}

StreamedHexFile::~StreamedHexFile() = default;

ExportOutcome StreamedHexFile::Finish(std::span<const FileId> logsRead) {
    if (file_ == nullptr) {
        return NoInputFile();
    }
    // lines_ is flushed before the file is finished, so nothing handed to it arrives after the
    // commit.
    lines_.Flush(); // a piece that could not be written leaves the file unfinished
    return file_->Finish(logsRead);
}

} // namespace tarvolin
