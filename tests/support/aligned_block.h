#pragma once
// Raw aligned blocks for tests that replace the global operator new: msvcrt has no
// std::aligned_alloc, and its aligned blocks must go back through _aligned_free, never free.
#include <cstddef>
#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif

// size need not be a multiple of alignment; nullptr when the block cannot be had.
inline void* AllocateAligned(std::size_t alignment, std::size_t size) {
#ifdef _WIN32
    return _aligned_malloc(size, alignment);
#else
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

inline void FreeAligned(void* block) {
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}
