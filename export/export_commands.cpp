#include "export/export_commands.h"

#include "export/csv_export.h"
#include "export/export_paths.h"
#include "export/tlm_report.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <new>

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

} // namespace

ExportOutcome WriteExportFile(const std::string& path, const std::string& logPath,
                              std::span<const FileId> logsRead,
                              const std::function<bool(AtomicFileWriter&)>& produce) {
    if (IsSameFile(path, logPath)) {
        return NotWritten(path, "it is the log itself");
    }
    if (const auto target = FileIdOf(path);
        target && std::find(logsRead.begin(), logsRead.end(), *target) != logsRead.end()) {
        return NotWritten(path, "it is a log that was read");
    }
    try {
        AtomicFileWriter writer(path);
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
        return frameLines.WriteLines([&](std::string_view piece) { return writer.Write(piece); });
    });
}

} // namespace tarvolin
