#pragma once

#include <cstdint>

namespace tarvolin {

// KISS framing bytes: a frame stands between two FENDs; inside it FEND and FESC are escaped as
// FESC TFEND and FESC TFESC.
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// The command byte of a stamp frame, which carries a reception time instead of a packet.
inline constexpr std::uint8_t kStampCommand = 0x09;

} // namespace tarvolin
