#pragma once

#include "core/wod_decoder.h"

#include <cstdint>
#include <optional>

namespace tarvolin {

// What reading logs found; summed over the logs of one load.
struct LogStats {
    std::uint64_t framesListed = 0;
    std::uint64_t stampFrames = 0;
    std::uint64_t wodFrames = 0;
    std::uint64_t recordsStored = 0;
    std::uint64_t recordsDropped = 0;       // not stored because the table was full
    std::uint64_t recordsMerged = 0;        // not stored again when merging duplicates
    std::uint64_t recordConflicts = 0;      // kept, though a record of the same time differs
    std::uint64_t framesMerged = 0;         // not listed again when merging duplicates
    std::uint64_t linesSkipped = 0;         // lines of a text frame file that hold no frame
    std::optional<CallSigns> lastCallSigns; // of the last frame handed to the decoder

    LogStats& operator+=(const LogStats& other);
};

} // namespace tarvolin
