#pragma once

#include "core/frame_buffer.h"
#include "core/frame_line_list.h"
#include "core/log_stats.h"
#include "core/record_table.h"

#include <cstdint>
#include <span>

namespace tarvolin {

// Longer frames (unescaped) are handed to the whole-orbit-data decoder.
inline constexpr std::size_t kDecodeThreshold = 200;

// What becomes of each frame of a log: a stamp frame (command byte 0x09) is only counted; every
// other frame is listed (when a list is given), unescaped into the frame buffer and, when longer
// than 200 bytes, decoded into the record table.
class FrameHandler {
  public:
    FrameHandler(FrameBuffer& buffer, FrameLineList* frameLines, RecordTable& records)
        : buffer_(buffer), frameLines_(frameLines), records_(records) {}

    void operator()(std::span<const std::uint8_t> content);
    const LogStats& Stats() const { return stats_; }

  private:
    FrameBuffer& buffer_;
    FrameLineList* frameLines_;
    RecordTable& records_;
    LogStats stats_;
};

} // namespace tarvolin
