#pragma once

#include "core/frame_line_list.h"
#include "core/record_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

inline constexpr std::size_t kFrameBufferSize = 512;

// The program-wide state of one decoder session, owned by the window or by the tool's main.
struct ProgramState {
    RecordTable Records;
    // Unescaped bytes of the last frame read at positions 1..512 (index 0 unused, so positions
    // match the frame layout). Never cleared: a frame overwrites only as many bytes as it has.
    std::array<std::uint8_t, kFrameBufferSize + 1> FrameBuffer{};
    // Unescaped length of the last frame; may exceed the buffer.
    std::size_t FrameLength = 0;
    FrameLineList FrameHexList;
    std::vector<std::string> SelectedFiles;
    std::string CurrentLogPath;
};

// How the core reaches a front end. Every member may be left empty.
struct CoreCallbacks {
    std::function<void(std::string_view)> ShowCallSigns; // "SOURCE -> DEST  "
    std::function<void()> RefreshAfterLoad;              // after each log has been read
    std::function<void(bool)> SetBusy;                   // busy pointer on/off
    std::function<void(std::string_view)> ShowMessage;   // a message box's text
};

// What reading logs found; summed over the logs of one load.
struct LogStats {
    std::uint64_t framesListed = 0;
    std::uint64_t stampFrames = 0;
    std::uint64_t wodFrames = 0;
    std::uint64_t recordsStored = 0;
    std::uint64_t recordsDropped = 0; // not stored because the table was full

    LogStats& operator+=(const LogStats& other);
};

} // namespace tarvolin

namespace tarvolin {

// Empties the record table (only the count; slots keep their contents). The window takes the
// channel names and units from ChannelTable when it builds its controls.
inline void InitChannels(ProgramState& state) {
    state.Records.Reset();
}

} // namespace tarvolin
