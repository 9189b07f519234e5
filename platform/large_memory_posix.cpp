#include "platform/large_memory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace tarvolin {

void* AllocateLargeMemory(std::size_t size, std::size_t alignment) {
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    void* memory = std::aligned_alloc(alignment, size);
#ifdef __linux__
    if (memory != nullptr) {
        ::madvise(memory, size, MADV_HUGEPAGE);
    }
#endif
    return memory;
}

void FreeLargeMemory(void* memory) {
    std::free(memory);
}

namespace {

// The length of memory mapped for a size: whole huge pages, so that the last one is whole too.
// 0 when the size is 0 or too large.
std::size_t HugePageLength(std::size_t size) {
    if (size == 0 || size > SIZE_MAX - 2 * kHugePageSize) {
        return 0;
    }
    return (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

} // namespace

void* AllocateZeroedLargeMemory(std::size_t size) {
    const std::size_t length = HugePageLength(size);
    if (length == 0) {
        return nullptr;
    }
    // The system aligns a mapping to a small page only: map a huge page more and give back what
    // lies before and after the aligned part.
    void* mapped = ::mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* const start = static_cast<char*>(mapped);
    const std::size_t before =
        (kHugePageSize - reinterpret_cast<std::uintptr_t>(start) % kHugePageSize) % kHugePageSize;
    if (before > 0) {
        ::munmap(start, before);
    }
    char* const memory = start + before;
    const std::size_t after = kHugePageSize - before;
    if (after > 0) {
        ::munmap(memory + length, after);
    }
#ifdef __linux__
    ::madvise(memory, length, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeZeroedLargeMemory(void* memory, std::size_t size) {
    if (memory != nullptr) {
        ::munmap(memory, HugePageLength(size));
    }
}

} // namespace tarvolin
