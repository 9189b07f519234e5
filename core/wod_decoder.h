#pragma once

#include "core/frame_buffer.h"
#include "core/merge_filter.h"
#include "core/record_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvolin {

// "SOURCE -> DEST  ": the six characters of each call sign around " -> ".
using CallSigns = std::array<char, 16>;

inline std::string_view CallSignsText(const CallSigns& callSigns) {
    return {callSigns.data(), callSigns.size()};
}

// The address bytes, positions 2..14 (destination, its SSID, then source), and the call signs
// they spell. A decoder keeps the bytes of each frame and spells only the last one's.
using AddressBytes = std::array<std::uint8_t, 13>;
CallSigns CallSignsOf(const AddressBytes& address);

struct WodDecodeResult {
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

// The samples of the whole-orbit-data frame in the buffer: how many count (those wholly inside the
// frame's own bytes, whose time fits a signed 32-bit number), the first one's time and the frame's
// sequence number. Empty when the frame does not pass the type test.
struct WodSamples {
    int count = 0;
    std::int32_t firstTime = 0;
    std::int32_t sequence = 0;
};
std::optional<WodSamples> WodSamplesOf(const FrameBuffer& frame);

inline constexpr int kWodSampleSize = 8;
inline constexpr int kWodSecondsBetweenSamples = 60;

// The eight bytes of sample `sample` (0 to count - 1), and the record they give.
std::span<const std::uint8_t, kWodSampleSize> WodSampleBytes(const FrameBuffer& frame, int sample);
void WriteWodSample(TlmRecord& record, const FrameBuffer& frame, const WodSamples& samples,
                    int sample);

// Decodes the frame in the buffer: for a whole-orbit-data frame,
// appends one record for each of its 29 samples that lies wholly inside the frame's own bytes.
// Its records carry the frame's reception time (empty when unknown). With a merge filter, a record
// the table holds already is not stored again, and counts as merged, not dropped, when it finds
// the table full.
WodDecodeResult DecodeWodFrame(const FrameBuffer& frame, RecordTable& records,
                               std::optional<std::int64_t> receivedMs = std::nullopt,
                               MergeFilter* merge = nullptr);

// A frame read where it stands: position 1 (the KISS command byte) is first[0], and at least
// kFrameHeadSize positions are there.
struct FrameHead {
    const std::uint8_t* first = nullptr;
    std::size_t length = 0;
    std::uint8_t operator[](std::size_t position) const { return first[position - 1]; }
};

// WodSamplesOf for a frame read where it stands; false when it does not pass the type test.
bool ReadWodSamples(const FrameHead& frame, WodSamples& samples);

// For a frame whose twin was decoded before (merging): its type as DecodeWodFrame reads it, and
// every sample counted as merged: the twin's samples were stored, merged or dropped already.
WodDecodeResult CountDuplicateWodFrame(const FrameBuffer& frame);

} // namespace tarvolin
