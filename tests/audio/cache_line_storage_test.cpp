#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "audio/cache_line_storage.h"

// Large freed blocks are kept and handed out again at the same size; the keeping is bounded, and
// a kept block must never be handed to two owners at once.

namespace {

using namespace cache_line_blocks;

constexpr std::size_t kLarge = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeping = false;
#else
constexpr bool kKeeping = true;
#endif

class CacheLineStorage : public ::testing::Test {
  protected:
    void SetUp() override { ReleaseKept(); }
    void TearDown() override { ReleaseKept(); }
};

bool OnCacheLine(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % 64 == 0;
}

TEST_F(CacheLineStorage, LargeBlocksComeBackAtTheirSizeOnlyAndSmallOnesAreNotKept) {
    if (!kKeeping) GTEST_SKIP() << "blocks are not kept under the address sanitiser";
    void* large = Allocate(kLarge);
    void* small = Allocate(4096);
    EXPECT_TRUE(OnCacheLine(large));
    EXPECT_TRUE(OnCacheLine(small));
    Release(large, kLarge);
    Release(small, 4096);
    EXPECT_EQ(KeptBytes(), kLarge);

    void* other = Allocate(kLarge + 64);  // another size takes a fresh block
    EXPECT_NE(other, large);
    EXPECT_EQ(KeptBytes(), kLarge);
    void* again = Allocate(kLarge);
    EXPECT_EQ(again, large);
    EXPECT_EQ(KeptBytes(), 0u);
    Release(again, kLarge);
    Release(other, kLarge + 64);
    EXPECT_EQ(KeptBytes(), 2 * kLarge + 64);
    ReleaseKept();
    EXPECT_EQ(KeptBytes(), 0u);
}

TEST_F(CacheLineStorage, KeepingStaysBoundedAndKeepsTheNewest) {
    if (!kKeeping) GTEST_SKIP() << "blocks are not kept under the address sanitiser";
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(Allocate(kLarge));
    for (void* block : blocks) Release(block, kLarge);
    EXPECT_LE(KeptBytes(), std::size_t{32} << 20);
    EXPECT_GE(KeptBytes(), std::size_t{16} << 20);
    // The last one freed is among those kept.
    bool found = false;
    std::vector<void*> taken;
    while (KeptBytes() > 0) {
        taken.push_back(Allocate(kLarge));
        found = found || taken.back() == blocks.back();
    }
    EXPECT_TRUE(found);
    for (void* block : taken) Release(block, kLarge);
    // A block larger than the whole bound is never kept.
    void* huge = Allocate(std::size_t{40} << 20);
    Release(huge, std::size_t{40} << 20);
    EXPECT_LE(KeptBytes(), std::size_t{32} << 20);
}

// Each thread writes its own pattern over blocks it takes and checks it before giving them back:
// a block handed to two threads at once shows as a foreign pattern.
TEST_F(CacheLineStorage, ThreadsNeverShareABlock) {
    constexpr int kThreads = 6;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 200; ++round) {
                AlignedDoubles first(kLarge / sizeof(double), t);
                AlignedDoubles second((kLarge + 4096) / sizeof(double), t + 0.5);
                std::this_thread::yield();
                for (std::size_t i = 0; i < first.size(); i += 512) {
                    if (first[i] != t) ++failures[t];
                }
                for (std::size_t i = 0; i < second.size(); i += 512) {
                    if (second[i] != t + 0.5) ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
