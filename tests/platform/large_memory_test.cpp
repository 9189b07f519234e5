// Large zeroed arrays come from the system's own zeroed pages (nothing is written up front), so
// every element must read zero and be writable up to the last, and those that span a huge page
// must start on one.
#include "platform/large_memory.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(ZeroedLargeArray, ArraysOfEverySizeAreZeroWritableToTheEndAndAlignedWhenLarge) {
    constexpr std::size_t kHugeElements = kHugePageSize / sizeof(std::uint64_t);
    for (const std::size_t size : {std::size_t{1}, kHugeElements - 1, kHugeElements,
                                   kHugeElements + 1, 5 * kHugeElements / 2 + 3}) {
        SCOPED_TRACE(size);
        ZeroedLargeArray<std::uint64_t> array(size);
        ASSERT_EQ(array.Size(), size);
        const std::size_t indexes[] = {0, size / 2, size - 1};
        for (const std::size_t index : indexes) {
            EXPECT_EQ(array[index], 0U);
        }
        for (const std::size_t index : indexes) {
            array[index] = index + 1;
        }
        for (const std::size_t index : indexes) {
            EXPECT_EQ(array[index], index + 1);
        }
        if (size >= kHugeElements) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&array[0]) % kHugePageSize, 0U);
        }
        // Replacing an array gives its memory back and the new one is zero again.
        array = ZeroedLargeArray<std::uint64_t>(size);
        EXPECT_EQ(array[size - 1], 0U);
    }
}

TEST(ZeroedLargeArray, ASizeBeyondMemoryThrows) {
    EXPECT_THROW(ZeroedLargeArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_THROW(ZeroedLargeArray<std::uint64_t>(SIZE_MAX / 16), std::bad_alloc);
}

} // namespace
} // namespace tarvolin
