#pragma once

#include "core/wod_decoder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolin {

// What reading logs found; summed over the logs of one load.
struct LogStats {
    std::uint64_t framesListed = 0;
    std::uint64_t stampFrames = 0;
    std::uint64_t wodFrames = 0;
    std::uint64_t recordsStored = 0;
    std::uint64_t recordsDropped = 0;  // not stored because the table was full
    std::uint64_t recordsMerged = 0;   // not stored again when merging duplicates
    std::uint64_t recordConflicts = 0; // kept, though a record of the same time differs
    std::uint64_t framesMerged = 0;    // not listed again when merging duplicates
    std::uint64_t linesSkipped = 0;    // lines of a text frame file that hold no frame
    // Frames skipped: longer than the reader takes (kMaxKissFrameLength), or a log's last one
    // cut short (no closing FEND), of which only the samples it holds whole are kept.
    std::uint64_t framesTooLong = 0;
    std::uint64_t framesCutShort = 0;
    std::optional<CallSigns> lastCallSigns; // of the last frame handed to the decoder

    LogStats& operator+=(const LogStats& other);
};

// "2 frames skipped: 1 longer than 65536 bytes, 1 cut short at the log's end (no closing FEND)",
// or empty when none was skipped.
std::string SkippedFramesText(const LogStats& stats);

} // namespace tarvolin
