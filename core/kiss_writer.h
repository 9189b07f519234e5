#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarvolin {

// Appends one KISS frame: FEND, the content (command byte first) with FEND and FESC escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content);

std::vector<std::uint8_t> KissFrame(std::span<const std::uint8_t> content);

// The content with FEND and FESC escaped, without the enclosing FENDs.
void AppendEscapedContent(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> content);

} // namespace tarvolin
