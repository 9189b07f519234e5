#pragma once

#include "core/frame_buffer.h"
#include "core/frame_line_list.h"
#include "core/record_table.h"
#include "platform/file_id.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvolin {

// The program-wide state of one decoder session, owned by the window or by the tool's main; the
// loading and export functions take the parts they use.
struct ProgramState {
    RecordTable records;
    FrameBuffer frameBuffer;
    FrameLineList frameLines; // every frame of the source on view, stamp frames excepted
    std::vector<std::string> selectedFiles;
    std::string currentLogPath;
    std::vector<FileId> logFilesRead; // every log opened by the last load; no export replaces one

    // A new source begins (an Open of logs, a live session, a range of the archive): the record
    // table, its frames and the logs read are emptied, the source's logs become selectedFiles
    // and logPath names it. The HEX file thus holds the frames of the table on view once.
    void BeginSource(std::vector<std::string> logs, std::string logPath) {
        records.Reset();
        frameLines = {};
        logFilesRead.clear();
        selectedFiles = std::move(logs);
        currentLogPath = std::move(logPath);
    }
};

} // namespace tarvolin
