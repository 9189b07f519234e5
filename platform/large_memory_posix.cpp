#include "platform/large_memory.h"

#include <cstdint>
#include <cstdlib>
#ifdef __linux__
#include <sys/mman.h>
#endif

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

void AdviseHugePages(void* memory, std::size_t size) {
#ifdef __linux__
    // The advice takes whole pages: the ones that lie wholly inside the memory.
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + size) & ~(kPage - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)memory;
    (void)size;
#endif
}

} // namespace tarvolin
