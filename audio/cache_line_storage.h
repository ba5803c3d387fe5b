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
#include <utility>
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

// kZeroed: a vector grown without a value gets zeros; otherwise the new elements are left as they
// come, for storage whose users write what they read.
template <typename T, bool kZeroed = true>
struct CacheLineAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = CacheLineAllocator<U, kZeroed>;
    };

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U, kZeroed>&) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(cache_line_blocks::Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) {
        cache_line_blocks::Release(block, count * sizeof(T));
    }
    template <typename U>
    void construct(U* at) {
        if constexpr (kZeroed) {
            ::new (static_cast<void*>(at)) U();
        } else {
            ::new (static_cast<void*>(at)) U;
        }
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    template <typename U>
    bool operator==(const CacheLineAllocator<U, kZeroed>&) const {
        return true;
    }
};

using AlignedDoubles = std::vector<double, CacheLineAllocator<double>>;
// Storage whose users write every value before they read it, and clear the rest themselves:
// clearing multi-megabyte blocks whole would cost a short conversion several per cent.
using UnclearedDoubles = std::vector<double, CacheLineAllocator<double, false>>;
// Audio bytes: a buffer's bytes beyond its valid ones are undefined, so growing one does not
// clear them.
using AlignedBytes = std::vector<std::uint8_t, CacheLineAllocator<std::uint8_t, false>>;

// Sets `bytes` to `size` with its first `keep` bytes (at most its size) intact and, when it must
// grow, room for `room`. A vector with an allocator of its own copies element by element when it
// grows, a byte at a time here; this copies with memcpy.
void ResizeBytes(AlignedBytes& bytes, std::size_t size, std::size_t keep, std::size_t room = 0);
