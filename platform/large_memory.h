#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tarvolin {

// The size of a huge page where the system has them (x86-64 Linux), as an alignment that lets a
// large block lie on them.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Memory for large, long-lived buffers: aligned as asked (a power of two) and, where the system
// can, backed by huge pages. Empty when memory runs out; freed only by FreeLargeMemory.
void* AllocateLargeMemory(std::size_t size, std::size_t alignment);
void FreeLargeMemory(void* memory);

// Zeroed memory straight from the system for a large table: aligned to a huge page and backed by
// huge pages where the system has them, each page touched only when first written (the system's
// fresh pages are zero, so nothing is written up front). Empty when memory runs out; freed only by
// FreeZeroedLargeMemory with the same size.
void* AllocateZeroedLargeMemory(std::size_t size);
void FreeZeroedLargeMemory(void* memory, std::size_t size);

// A zeroed array of plain values for a large table: on huge pages where the system has them once
// it spans one, its pages touched only where written. Empty until made with a size; throws
// std::bad_alloc when memory runs out.
template <class T> class ZeroedLargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    ZeroedLargeArray() = default;
    explicit ZeroedLargeArray(std::size_t size) : size_(size) {
        if (size == 0) {
            return;
        }
        if (size > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        const std::size_t bytes = size * sizeof(T);
        const Free free{bytes >= kHugePageSize ? bytes : 0};
        values_ = std::unique_ptr<T, Free>(static_cast<T*>(free.largeBytes > 0
                                                               ? AllocateZeroedLargeMemory(bytes)
                                                               : std::calloc(size, sizeof(T))),
                                           free);
        if (values_ == nullptr) {
            throw std::bad_alloc();
        }
    }

    ZeroedLargeArray(ZeroedLargeArray&& other) noexcept
        : values_(std::move(other.values_)), size_(std::exchange(other.size_, 0)) {}
    ZeroedLargeArray& operator=(ZeroedLargeArray&& other) noexcept {
        values_ = std::move(other.values_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ~ZeroedLargeArray() = default;
    ZeroedLargeArray(const ZeroedLargeArray&) = delete;
    ZeroedLargeArray& operator=(const ZeroedLargeArray&) = delete;

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T* Data() { return values_.get(); }
    const T* Data() const { return values_.get(); }
    T& operator[](std::size_t index) { return values_.get()[index]; }
    const T& operator[](std::size_t index) const { return values_.get()[index]; }
    void Swap(ZeroedLargeArray& other) noexcept {
        values_.swap(other.values_);
        std::swap(size_, other.size_);
    }

  private:
    struct Free {
        std::size_t largeBytes = 0; // 0 for an array that calloc made
        void operator()(T* values) const {
            if (largeBytes > 0) {
                FreeZeroedLargeMemory(values, largeBytes);
            } else {
                std::free(values);
            }
        }
    };
    std::unique_ptr<T, Free> values_;
    std::size_t size_ = 0;
};

} // namespace tarvolin
