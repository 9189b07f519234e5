#include "platform/large_memory.h"

#include <malloc.h>

namespace tarvolin {

// The C runtime of Windows has no aligned_alloc; its aligned blocks need their own free.
void* AllocateLargeMemory(std::size_t size, std::size_t alignment) {
    return ::_aligned_malloc(size, alignment < alignof(std::max_align_t) ? alignof(std::max_align_t)
                                                                         : alignment);
}

void FreeLargeMemory(void* memory) {
    ::_aligned_free(memory);
}

void AdviseHugePages(void* /*memory*/, std::size_t /*size*/) {}

} // namespace tarvolin
