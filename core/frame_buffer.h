#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvolin {

inline constexpr std::size_t kFrameBufferSize = 512;

// The unescaped bytes of the last frame read, at positions 1..512 (index 0 unused, so positions
// match the frame layout), and that frame's unescaped length, which may exceed the buffer. Never
// cleared: a frame overwrites only as many positions as it has, higher ones keep earlier bytes.
struct FrameBuffer {
    std::array<std::uint8_t, kFrameBufferSize + 1> bytes{};
    std::size_t length = 0;

    std::uint8_t operator[](std::size_t position) const { return bytes[position]; }
};

// Undoes the KISS escaping of one frame's content into the buffer and sets its length. Only
// FESC TFEND and FESC TFESC are translated; a FESC and the byte after it (whatever it is) stay as
// they stand, as does a FESC at the end.
void UnescapeFrame(std::span<const std::uint8_t> content, FrameBuffer& buffer);
// The same for the frame's head alone: positions 1..kFrameHeadSize and the whole length; higher
// positions keep earlier bytes. Enough for a frame whose samples are only counted, whose type,
// time and call signs all stand in its head.
inline constexpr std::size_t kFrameHeadSize = 40;
void UnescapeFrameHead(std::span<const std::uint8_t> content, FrameBuffer& buffer);

// The whole unescaped content, by the same rule, whatever its length.
std::vector<std::uint8_t> UnescapedContent(std::span<const std::uint8_t> content);

} // namespace tarvolin
