#include "audio/cache_line_storage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

// Memory fresh from the system costs a page fault on first touch of every 4 KB; for a converter's
// 10 MB of filters and buffers that takes longer than its whole setup, and the general allocator
// soon hands large freed blocks back to the system. The blocks
// kept here are reused only at their exact size, so a block never changes size, and a few
// tens of megabytes at most stay held between conversions.

namespace cache_line_blocks {
namespace {

constexpr std::size_t kSmallestKept = std::size_t{64} << 10;
constexpr std::size_t kMostKeptBytes = std::size_t{32} << 20;
constexpr std::size_t kMostKeptBlocks = 32;

void Free(void* block) {
    ::operator delete(block, kAlignment);
}

class KeptBlocks {
  public:
    ~KeptBlocks() {
        Clear();
        closed_.store(true);
    }

    static bool Closed() { return closed_.load(); }

    void* Take(std::size_t bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = count_; i-- > 0;) {
            if (blocks_[i].bytes != bytes) continue;
            void* block = blocks_[i].data;
            RemoveAt(i);
            return block;
        }
        return nullptr;
    }

    // The oldest blocks make room for a new one.
    void Keep(void* block, std::size_t bytes) {
        std::array<void*, kMostKeptBlocks> evicted{};
        std::size_t evictedCount = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            while (count_ > 0 && (count_ == kMostKeptBlocks || total_ + bytes > kMostKeptBytes)) {
                evicted[evictedCount++] = blocks_[0].data;
                RemoveAt(0);
            }
            blocks_[count_++] = Block{block, bytes};
            total_ += bytes;
        }
        for (std::size_t i = 0; i < evictedCount; ++i) Free(evicted[i]);
    }

    void Clear() {
        std::array<Block, kMostKeptBlocks> all{};
        std::size_t allCount = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            all = blocks_;
            allCount = count_;
            count_ = 0;
            total_ = 0;
        }
        for (std::size_t i = 0; i < allCount; ++i) Free(all[i].data);
    }

    std::size_t Total() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return total_;
    }

  private:
    struct Block {
        void* data = nullptr;
        std::size_t bytes = 0;
    };

    void RemoveAt(std::size_t i) {
        total_ -= blocks_[i].bytes;
        for (std::size_t j = i + 1; j < count_; ++j) blocks_[j - 1] = blocks_[j];
        --count_;
    }

    // Blocks freed while static objects are destroyed at exit go straight back.
    static inline std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::array<Block, kMostKeptBlocks> blocks_{};
    std::size_t count_ = 0;
    std::size_t total_ = 0;
};

KeptBlocks& Kept() {
    static KeptBlocks kept;
    return kept;
}

// Kept blocks would hide a use after free from the address sanitiser.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeping = false;
#else
constexpr bool kKeeping = true;
#endif

}  // namespace

void* Allocate(std::size_t bytes) {
    if (kKeeping && bytes >= kSmallestKept && !KeptBlocks::Closed()) {
        if (void* block = Kept().Take(bytes)) return block;
    }
    return ::operator new(bytes, kAlignment);
}

void Release(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    if (kKeeping && bytes >= kSmallestKept && bytes <= kMostKeptBytes && !KeptBlocks::Closed()) {
        Kept().Keep(block, bytes);
        return;
    }
    Free(block);
}

void ReleaseKept() {
    if (!KeptBlocks::Closed()) Kept().Clear();
}

std::size_t KeptBytes() {
    return KeptBlocks::Closed() ? 0 : Kept().Total();
}

}  // namespace cache_line_blocks

void ResizeBytes(AlignedBytes& bytes, std::size_t size, std::size_t keep, std::size_t room) {
    if (bytes.capacity() >= size) {
        bytes.resize(size);
        return;
    }
    AlignedBytes grown;
    grown.reserve(std::max(size, room));
    grown.resize(size);
    const std::size_t kept = std::min({keep, bytes.size(), size});
    if (kept > 0) std::memcpy(grown.data(), bytes.data(), kept);
    bytes.swap(grown);
}
