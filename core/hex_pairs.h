#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvolin {

// Decodes count hex digit pairs (upper or lower case) that start stride characters apart into
// out; with a stride of 3 the character after each pair must be a blank. False when one of them
// is not as it should be (out then holds what it holds).
bool DecodeHexPairs(const char* text, std::size_t stride, std::size_t count, std::uint8_t* out);

} // namespace tarvolin
