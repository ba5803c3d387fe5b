#pragma once

// Storage of doubles that begins on a cache-line boundary. The transform and filter kernels
// load four doubles at a time; a block that began off a 32-byte boundary, as the general
// allocator leaves large blocks, would split every other load across two cache lines.

#include <cstddef>
#include <new>
#include <vector>

template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), kAlignment));
    }
    void deallocate(T* block, std::size_t count) {
        ::operator delete(block, count * sizeof(T), kAlignment);
    }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
};

using AlignedDoubles = std::vector<double, CacheLineAllocator<double>>;
