#include "platform/large_memory.h"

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

} // namespace tarvolin
