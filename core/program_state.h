#pragma once

#include "core/frame_buffer.h"
#include "core/frame_line_list.h"
#include "core/record_table.h"
#include "platform/file_id.h"

#include <string>
#include <vector>

namespace tarvolin {

// The program-wide state of one decoder session, owned by the window or by the tool's main; the
// loading and export functions take the parts they use.
struct ProgramState {
    RecordTable records;
    FrameBuffer frameBuffer;
    FrameLineList frameLines; // every frame read since the start, stamp frames excepted
    std::vector<std::string> selectedFiles;
    std::string currentLogPath;
    std::vector<FileId> logFilesRead; // every log opened by the last load; no export replaces one
};

} // namespace tarvolin
