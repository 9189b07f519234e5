#pragma once

#include "core/program_state.h"
#include "core/record_texts.h"

#include <QObject>

#include <functional>
#include <string>

class QAction;

namespace tarvolin {

// The TLM File menu: the CSV file of every record, the TLM report of the record on view and the
// HEX file of every frame, beside the last log read.
class FileExports : public QObject {
    Q_OBJECT

  public:
    // recordTexts gives the values of the record on view as the window shows them.
    FileExports(const ProgramState& state, char separator, std::function<RecordTexts()> recordTexts,
                QObject* parent);

    QAction* CsvAction() const { return csvAction_; }
    QAction* TlmAction() const { return tlmAction_; }
    QAction* HexAction() const { return hexAction_; }

    void WriteCsvFile();
    void WriteTlmFile();
    void WriteHexFile();

  signals:
    void Message(const std::string& text, const std::string& path);

  private:
    const ProgramState& state_;
    char separator_;
    std::function<RecordTexts()> recordTexts_;
    QAction* csvAction_;
    QAction* tlmAction_;
    QAction* hexAction_;
};

} // namespace tarvolin
