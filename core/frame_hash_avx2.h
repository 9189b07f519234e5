#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvolin {

// XXH3 of the bytes, built for AVX2: only for a CPU that has it. The value equals XXH3's built
// for any other CPU.
std::uint64_t FrameHashAvx2(const std::uint8_t* bytes, std::size_t size);

} // namespace tarvolin
