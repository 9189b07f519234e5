#include "platform/large_memory.h"

#include <malloc.h>
#include <windows.h>

namespace tarvolin {

// The C runtime of Windows has no aligned_alloc; its aligned blocks need their own free.
void* AllocateLargeMemory(std::size_t size, std::size_t alignment) {
    return ::_aligned_malloc(size, alignment < alignof(std::max_align_t) ? alignof(std::max_align_t)
                                                                         : alignment);
}

void FreeLargeMemory(void* memory) {
    ::_aligned_free(memory);
}

// Committed pages of VirtualAlloc are zero and take memory only once touched. Huge pages would
// need a privilege that users lack, so they are not asked for.
void* AllocateZeroedLargeMemory(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeZeroedLargeMemory(void* memory, std::size_t /*size*/) {
    if (memory != nullptr) {
        ::VirtualFree(memory, 0, MEM_RELEASE);
    }
}

} // namespace tarvolin
