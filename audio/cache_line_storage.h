#pragma once

// Storage that begins on a cache-line boundary. The transform and filter kernels load four
// doubles at a time; a block that began off a 32-byte boundary, as the general allocator leaves
// large blocks, would split every other load across two cache lines.
//
// Large blocks are kept for reuse when freed (see cache_line_storage.cpp): a conversion set up
// after another of the same kind, the next file of a batch, takes the same sizes again.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace cache_line_blocks {

inline constexpr std::align_val_t kAlignment{64};

// A block of `bytes` on a cache-line boundary; throws std::bad_alloc.
void* Allocate(std::size_t bytes);
// Takes back a block from Allocate with the same size.
void Release(void* block, std::size_t bytes);
// Frees the kept blocks.
void ReleaseKept();
// What is kept now, in bytes.
std::size_t KeptBytes();

}  // namespace cache_line_blocks

template <typename T>
struct CacheLineAllocator {
    using value_type = T;

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(cache_line_blocks::Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) {
        cache_line_blocks::Release(block, count * sizeof(T));
    }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
};

using AlignedDoubles = std::vector<double, CacheLineAllocator<double>>;
using AlignedBytes = std::vector<std::uint8_t, CacheLineAllocator<std::uint8_t>>;
