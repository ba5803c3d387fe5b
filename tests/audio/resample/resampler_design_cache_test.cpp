// The set-up products kept across set-ups: a converter set up from them converts byte for byte
// as one that made them itself, on any thread, and whatever the store has let go since.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "audio/resample/kernel_table.h"
#include "audio/resample/resampler.h"
#include "audio/resample/resampler_design_cache.h"
#include "tests/audio/resample/resampler_test_support.h"

namespace {

using namespace resampler_test;

// Every engine: up with O = 3 and 2, whole-factor up (folded), down with O = 3, 2 and 1, and
// whole-factor down, at low and high rates.
const Pair kPairs[] = {{44100, 48000}, {32000, 44100}, {8000, 16000},  {11025, 44100},
                       {48000, 44100}, {44100, 32000}, {96000, 44100}, {96000, 48000},
                       {192000, 8000}, {22050, 192000}};

clResamplerCache& Cache() {
    return clResamplerCache::Shared();
}

// Float64 input, so that every bit of the filters' output reaches the bytes compared.
std::vector<std::uint8_t> ConvertBytes(const Pair& pair, int channels, std::size_t frames) {
    const clWaveFormat format = MakeFormat(kWaveTagFloat, static_cast<std::uint16_t>(channels),
                                           static_cast<std::uint32_t>(pair.fin), 64);
    clResampler resampler;
    if (!resampler.Setup(format, pair.fout)) return {};
    const std::vector<double> input =
        Random(frames * static_cast<std::size_t>(channels), static_cast<unsigned>(pair.fin));
    return Convert(resampler, format, AsBytes(input), Blocks::Fixed4096);
}

std::size_t FramesFor(const Pair& pair) {
    return static_cast<std::size_t>(pair.fin) / 4 + 777;
}

// The channel count is in the up-sampling design (its step table) but not in the long filter's
// spectra: mono after stereo, and stereo after mono, each with the store holding the other's
// products, must convert as a set-up that found nothing kept.
TEST(ResamplerDesignCache, KeptProductsConvertAsFreshOnes) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(::testing::Message() << pair.fin << " -> " << pair.fout);
        const std::size_t frames = FramesFor(pair);
        for (const int first : {1, 2}) {
            const int second = 3 - first;
            Cache().Clear();
            const std::vector<std::uint8_t> fresh = ConvertBytes(pair, second, frames);
            ASSERT_FALSE(fresh.empty());
            Cache().Clear();
            ConvertBytes(pair, first, frames);
            EXPECT_EQ(ConvertBytes(pair, second, frames), fresh)
                << second << " channels after " << first;
            EXPECT_EQ(ConvertBytes(pair, second, frames), fresh) << "all kept";
        }
    }
}

// Spectra made by one kernel set's transforms round differently from another's: a conversion on
// the second set must not run on what the first left in the store.
TEST(ResamplerDesignCache, KeptProductsAreTheKernelSetsOwn) {
    if (KernelsOf(KernelSet::kAvx2) == nullptr) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
    const Pair pairs[] = {{44100, 48000}, {8000, 16000}, {48000, 44100}, {96000, 48000}};
    for (const KernelSet later : {KernelSet::kAvx2, KernelSet::kBaseline}) {
        const KernelSet earlier = later == KernelSet::kAvx2 ? KernelSet::kBaseline
                                                            : KernelSet::kAvx2;
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(::testing::Message() << pair.fin << " -> " << pair.fout << " on "
                                              << (later == KernelSet::kAvx2 ? "avx2" : "baseline"));
            ASSERT_TRUE(ForceKernels(later));
            Cache().Clear();
            const std::vector<std::uint8_t> fresh = ConvertBytes(pair, 2, FramesFor(pair));
            ASSERT_TRUE(ForceKernels(earlier));
            Cache().Clear();
            ConvertBytes(pair, 2, FramesFor(pair));
            ASSERT_TRUE(ForceKernels(later));
            EXPECT_EQ(ConvertBytes(pair, 2, FramesFor(pair)), fresh);
        }
    }
    ASSERT_TRUE(ForceKernels(KernelSet::kAvx2));
}

// Converters set up at the same time on many threads, two per pair, race to make and keep the
// same products; each must convert as one converter alone.
TEST(ResamplerDesignCache, ConvertersOnManyThreadsConvertAsOneAlone) {
    const Pair pairs[] = {{44100, 48000}, {48000, 44100}, {8000, 16000}, {96000, 48000}};
    struct Job {
        Pair pair;
        int channels;
    };
    std::vector<Job> jobs;
    for (const Pair& pair : pairs) {
        for (int channels : {2, 1, 2}) jobs.push_back(Job{pair, channels});
    }
    std::vector<std::vector<std::uint8_t>> alone;
    for (const Job& job : jobs) {
        Cache().Clear();
        alone.push_back(ConvertBytes(job.pair, job.channels, FramesFor(job.pair)));
    }
    for (int round = 0; round < 3; ++round) {
        Cache().Clear();
        std::vector<std::vector<std::uint8_t>> together(jobs.size());
        {
            std::vector<std::jthread> threads;
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                threads.emplace_back([&, i] {
                    together[i] =
                        ConvertBytes(jobs[i].pair, jobs[i].channels, FramesFor(jobs[i].pair));
                });
            }
        }
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(together[i], alone[i])
                << "round " << round << ", " << jobs[i].pair.fin << " -> " << jobs[i].pair.fout
                << ", " << jobs[i].channels << " channels";
        }
    }
}

// A converter set up first keeps converting after every pair of the usual rates has passed
// through the store, which holds no more than its bound all the while.
TEST(ResamplerDesignCache, StoreStaysInItsBoundAndEvictedProductsStayWithTheirConverter) {
    const int rates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                         44100, 48000, 88200, 96000, 176400, 192000};
    const Pair kept = {44100, 48000};
    Cache().Clear();
    const std::vector<std::uint8_t> expected = ConvertBytes(kept, 2, FramesFor(kept));
    Cache().Clear();
    const clWaveFormat format = MakeFormat(kWaveTagFloat, 2, 44100, 64);
    clResampler early;
    ASSERT_TRUE(early.Setup(format, kept.fout));
    std::size_t most = 0;
    const std::size_t evictions = Cache().Evictions();
    for (int fin : rates) {
        for (int fout : rates) {
            if (fin == fout) continue;
            clResampler resampler;
            ASSERT_TRUE(resampler.Setup(
                MakeFormat(kWaveTagFloat, 1, static_cast<std::uint32_t>(fin), 64), fout));
            most = std::max(most, Cache().Bytes());
        }
    }
    EXPECT_LE(most, Cache().BoundBytes());
    EXPECT_GT(Cache().Evictions(), evictions)
        << "the usual rates' products all fit the bound: no eviction tried";
    const std::vector<double> input = Random(FramesFor(kept) * 2, static_cast<unsigned>(kept.fin));
    EXPECT_EQ(Convert(early, format, AsBytes(input), Blocks::Fixed4096), expected);
}

}  // namespace

namespace {

// The store on its own, with products of a size chosen here.
struct Sized {
    std::size_t bytes;
};

std::shared_ptr<const Sized> FindSized(clResamplerCache& cache, std::int64_t id, std::size_t bytes,
                                       int& made) {
    return cache.Find<Sized>(
        ResamplerCacheKey(ResamplerCacheKey::Kind::kDesign, {id}),
        [&] {
            ++made;
            return std::make_shared<const Sized>(Sized{bytes});
        },
        [](const Sized& product) { return product.bytes; });
}

// The least recently used product goes first, a product beyond the bound is handed out but not
// kept, and a product let go stays with whoever holds it.
TEST(ResamplerDesignCache, StoreLetsTheLeastRecentlyUsedGoFirst) {
    clResamplerCache cache(100);
    int made = 0;
    const std::shared_ptr<const Sized> first = FindSized(cache, 1, 40, made);
    FindSized(cache, 2, 40, made);
    EXPECT_EQ(FindSized(cache, 1, 40, made), first);  // 1 now the most recently used
    EXPECT_EQ(made, 2);
    FindSized(cache, 3, 40, made);  // 2 goes
    EXPECT_EQ(cache.Bytes(), 80u);
    EXPECT_EQ(cache.Evictions(), 1u);
    FindSized(cache, 1, 40, made);
    EXPECT_EQ(made, 3) << "the recently used product was let go";
    FindSized(cache, 2, 40, made);
    EXPECT_EQ(made, 4);

    const std::shared_ptr<const Sized> huge = FindSized(cache, 4, 101, made);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->bytes, 101u);
    EXPECT_EQ(cache.Bytes(), 80u) << "a product beyond the bound pushed the others out";
    FindSized(cache, 4, 101, made);
    EXPECT_EQ(made, 6);

    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(cache.Entries(), 0u);
    EXPECT_EQ(first->bytes, 40u);
}

}  // namespace
