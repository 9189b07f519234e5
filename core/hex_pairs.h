#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvolin {

// A character's value as a hex digit (upper or lower case), or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes count hex digit pairs (upper or lower case) that start stride characters apart into
// out; with a stride of 3 the character after each pair must be a blank. False when one of them
// is not as it should be (out then holds what it holds).
bool DecodeHexPairs(const char* text, std::size_t stride, std::size_t count, std::uint8_t* out);

} // namespace tarvolin
