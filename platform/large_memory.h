#pragma once

#include <cstddef>

namespace tarvolin {

// The size of a huge page where the system has them (x86-64 Linux), as an alignment that lets a
// large block lie on them.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Memory for large, long-lived buffers: aligned as asked (a power of two) and, where the system
// can, backed by huge pages. Empty when memory runs out; freed only by FreeLargeMemory.
void* AllocateLargeMemory(std::size_t size, std::size_t alignment);
void FreeLargeMemory(void* memory);

// Asks the system to back this memory, not yet touched, with huge pages where it can: for large
// tables reached at random, whose look-ups would otherwise miss most address translations.
void AdviseHugePages(void* memory, std::size_t size);

} // namespace tarvolin
