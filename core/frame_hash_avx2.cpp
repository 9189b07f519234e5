// Built with AVX2 on, so nothing here may be shared with the rest of the program: xxHash comes in
// with all its functions static, and nothing else is included beyond the fixed-width types.
#include "core/frame_hash_avx2.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#ifndef __AVX2__
#error "this file must be built with AVX2 on"
#endif

namespace tarvolin {

std::uint64_t FrameHashAvx2(const std::uint8_t* bytes, std::size_t size) {
    return XXH3_64bits(bytes, size);
}

} // namespace tarvolin
