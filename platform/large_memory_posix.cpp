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
    auto* const bytes = static_cast<char*>(memory);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(bytes);
    const std::size_t before = (kPage - address % kPage) % kPage;
    if (size > before && (size - before) / kPage > 0) {
        ::madvise(bytes + before, (size - before) / kPage * kPage, MADV_HUGEPAGE);
    }
#else
    (void)memory;
    (void)size;
#endif
}

} // namespace tarvolin
