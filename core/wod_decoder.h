#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tarvolin {

using MessageSink = std::function<void(std::string_view)>;

inline constexpr std::string_view kStartAfterEndMessage =
    "Start record can not be greater then End record...!";

// Combines bytes[first..last], least significant first. last <= 0 means the highest index. The
// last byte counts as signed unless isUnsigned. first > last or first < 0: reports
// kStartAfterEndMessage through message and returns -1. An index outside bytes gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                     bool isUnsigned, const MessageSink& message = {});

using FrameBufferBytes = std::array<std::uint8_t, kFrameBufferSize + 1>;

// Big-endian unsigned 32-bit value at positions position..position+3; empty when it does not fit
// a signed 32-bit integer or the positions lie outside the buffer.
std::optional<std::int32_t> ReadUInt32BE(const FrameBufferBytes& buffer, int position);

// Little-endian unsigned 16-bit value at positions position, position+1 (0 when outside).
std::int32_t ReadUInt16LE(const FrameBufferBytes& buffer, int position);

// Decodes the frame in state.FrameBuffer: shows its call signs, then, for a whole-orbit-data frame,
// appends one record for each of its 29 samples that lies wholly inside the frame's own bytes.
void DecodeWodFrame(ProgramState& state, const CoreCallbacks& callbacks, LogStats& stats);

} // namespace tarvolin
