#pragma once

#include "core/frame_buffer.h"
#include "core/merge_filter.h"
#include "core/record_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvolin {

// "SOURCE -> DEST  ": the six characters of each call sign around " -> ".
using CallSigns = std::array<char, 16>;

inline std::string_view CallSignsText(const CallSigns& callSigns) {
    return {callSigns.data(), callSigns.size()};
}

struct WodDecodeResult {
    CallSigns callSigns{};
    bool wholeOrbitData = false; // the frame passed the type test
    std::uint32_t recordsStored = 0;
    std::uint32_t recordsDropped = 0; // not stored because the table was full
    std::uint32_t recordsMerged = 0;  // not stored because the table held them already
};

// Big-endian unsigned 32-bit value at positions position..position+3; empty when it does not fit
// a signed 32-bit integer or the positions lie outside the buffer.
std::optional<std::int32_t> ReadUInt32BE(const FrameBuffer& frame, int position);

// Little-endian unsigned 16-bit value at positions position, position+1 (0 when outside).
std::int32_t ReadUInt16LE(const FrameBuffer& frame, int position);

// Decodes the frame in the buffer: reads its call signs, then, for a whole-orbit-data frame,
// appends one record for each of its 29 samples that lies wholly inside the frame's own bytes.
// Its records carry the frame's reception time (empty when unknown). With a merge filter, a record
// the table holds already is not stored again.
WodDecodeResult DecodeWodFrame(const FrameBuffer& frame, RecordTable& records,
                               std::optional<std::int64_t> receivedMs = std::nullopt,
                               MergeFilter* merge = nullptr);

} // namespace tarvolin
