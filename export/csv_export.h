#pragma once

#include "core/record_table.h"

#include <string>

namespace tarvolin {

// "time;Sequence;...;Battery Temp;" - every field is followed by ";".
std::string CsvHeaderLine();
// One record: its time text and its nine values through ValueText, each followed by ";".
void AppendCsvRecordLine(std::string& out, const TlmRecord& record, char decimalSeparator);

// The header and records 1..RecordCount, every line ended by CR LF.
std::string CsvFileText(const RecordTable& table, char decimalSeparator);

} // namespace tarvolin
