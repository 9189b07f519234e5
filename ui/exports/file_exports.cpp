/*
 * Wires three menu actions to export commands, each of which writes one file from the shared
 * program state, and reports every outcome through Message as status text plus the path. The state
 * is held by reference, so each export reads the records, frame lines and log path as they stand
 * when it is triggered. The CSV and HEX files come from the stored records and frame lines; the
 * TLM report comes from the recordTexts callback.
 */
#include "ui/exports/file_exports.h"

#include "export/export_commands.h"

#include <QAction>
#include <QApplication>

namespace tarvolin {

FileExports::FileExports(const ProgramState& state, char separator,
                         std::function<RecordTexts()> recordTexts, QObject* parent)
    : QObject(parent), state_(state), separator_(separator), recordTexts_(std::move(recordTexts)),
      csvAction_(new QAction("Write &CSV File", this)),
      tlmAction_(new QAction("Write T&LM File", this)),
      hexAction_(new QAction("Write &HEX File (upload mission website)", this)) {
    csvAction_->setObjectName("writeCsvAction");
    tlmAction_->setObjectName("writeTlmAction");
    hexAction_->setObjectName("writeHexAction");
    connect(csvAction_, &QAction::triggered, this, &FileExports::WriteCsvFile);
    connect(tlmAction_, &QAction::triggered, this, &FileExports::WriteTlmFile);
    connect(hexAction_, &QAction::triggered, this, &FileExports::WriteHexFile);
}

// Every CSV written uses the separator fixed at construction.
void FileExports::WriteCsvFile() {
    const ExportOutcome outcome = tarvolin::WriteCsvFile(state_.records, state_.currentLogPath,
                                                         state_.logFilesRead, separator_);
    emit Message(outcome.status, outcome.path);
}

void FileExports::WriteTlmFile() {
    // The report shows what the record view shows.
    const ExportOutcome outcome =
        tarvolin::WriteTlmFile(recordTexts_(), state_.currentLogPath, state_.logFilesRead);
    emit Message(outcome.status, outcome.path);
}

void FileExports::WriteHexFile() {
    // The wait cursor covers the HEX write, which runs in the event loop's thread, and it is
    // restored before the message is emitted.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportOutcome outcome =
        tarvolin::WriteHexFile(state_.frameLines, state_.currentLogPath, state_.logFilesRead);
    QApplication::restoreOverrideCursor();
    emit Message(outcome.status, outcome.path);
}

} // namespace tarvolin
