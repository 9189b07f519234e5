#pragma once

#include <cstddef>

namespace tarvolin {

// Memory for large, long-lived buffers: aligned as asked (a power of two) and, where the system
// can, backed by huge pages. Empty when memory runs out; freed only by FreeLargeMemory.
void* AllocateLargeMemory(std::size_t size, std::size_t alignment);
void FreeLargeMemory(void* memory);

} // namespace tarvolin
