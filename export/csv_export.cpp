/*
 * Builds the CSV export text: a header of channel names and one line per record, with every field
 * followed by ';'.
 */
#include "export/csv_export.h"

#include "core/channels.h"
#include "core/time_text.h"
#include "core/value_text.h"

namespace tarvolin {

std::string CsvHeaderLine() {
    std::string line = "time;";
    for (const Channel& channel : kChannelTable) {
        line.append(channel.name).append(";");
    }
    return line;
}

void AppendCsvRecordLine(std::string& out, const TlmRecord& record, char decimalSeparator) {
    AppendRecordTimeText(out, record.time);
    out.push_back(';');
    // The values are formed in one piece and appended at once.
    char values[kChannelCount * (kMaxValueText + 1)];
    // values holds every channel's longest text plus its ';', so a whole record is formed in place
    // and appended with one call.
    char* at = values;
    for (const auto& value : record.values) {
        // A missing value leaves an empty field, as in "12.5;;3;".
        if (value) {
            at = PutValueText(at, *value, decimalSeparator);
        }
        *at++ = ';';
    }
    out.append(values, at);
}

std::string CsvFileText(const RecordTable& table, char decimalSeparator) {
    std::string text = CsvHeaderLine() + "\r\n";
    // 96 bytes per record is an estimate that saves most regrowing; a longer line just makes the
    // string grow.
    text.reserve(text.size() + static_cast<std::size_t>(table.RecordCount()) * 96);
    // Table slots are numbered from 1, so records are taken in order from slot 1 to RecordCount.
    for (std::int32_t slot = 1; slot <= table.RecordCount(); ++slot) {
        AppendCsvRecordLine(text, table.Slot(slot), decimalSeparator);
        text.append("\r\n");
    }
    return text;
}

} // namespace tarvolin
