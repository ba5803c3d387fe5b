#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_design_cache.h"
#include "audio/resample/resampler_test_support.h"
#include "support/aligned_block.h"

// Input rates well away from the chain's usual ones: every one the converter takes must come out
// at its exact length, in bounded memory; the others must be refused at setup, not converted
// short.

namespace {

// Heap bytes in use, and the most in use since the last Restart.
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

constexpr std::size_t kHeader = 64;  // keeps the block's size; a multiple of every alignment used

void* Track(std::size_t bytes, std::size_t alignment) {
    const std::size_t head = std::max(kHeader, alignment);
    const std::size_t total = (bytes + head + head - 1) / head * head;
    auto* raw = static_cast<unsigned char*>(AllocateAligned(head, total));
    if (raw == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(raw + head - sizeof(std::size_t)) = bytes;
    const std::size_t live = gLive.fetch_add(bytes) + bytes;
    std::size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return raw + head;
}

void Untrack(void* block, std::size_t alignment) {
    if (block == nullptr) return;
    const std::size_t head = std::max(kHeader, alignment);
    auto* raw = static_cast<unsigned char*>(block) - head;
    gLive.fetch_sub(*reinterpret_cast<std::size_t*>(raw + head - sizeof(std::size_t)));
    FreeAligned(raw);
}

}  // namespace

void* operator new(std::size_t bytes) {
    return Track(bytes, kHeader);
}
void* operator new[](std::size_t bytes) {
    return Track(bytes, kHeader);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return Track(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return Track(bytes, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
    Untrack(block, kHeader);
}
void operator delete[](void* block) noexcept {
    Untrack(block, kHeader);
}
void operator delete(void* block, std::size_t) noexcept {
    Untrack(block, kHeader);
}
void operator delete[](void* block, std::size_t) noexcept {
    Untrack(block, kHeader);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
    Untrack(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    Untrack(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
    Untrack(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
    Untrack(block, static_cast<std::size_t>(alignment));
}

namespace {

using namespace resampler_test;

constexpr std::size_t kMostBytes = std::size_t{256} << 20;

// What settings can ask of the chain: the encoder's rates, and an input's own rate clamped.
const int kOutputRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                            32000, 44100, 48000, 96000, 192000};
const int kInputRates[] = {1000,   11000,  37800,  44056,  47250,  50000,  50400,
                           88200,  176400, 352800, 384000, 705600, 768000};

#if defined(__SANITIZE_ADDRESS__)
// Instrumented, the high rates' conversions take tens of times longer: one short length each.
constexpr bool kEveryLength = false;
#else
constexpr bool kEveryLength = true;
#endif

std::size_t PeakSinceRestart(std::size_t& before) {
    const std::size_t peak = gPeak.load();
    const std::size_t grown = peak > before ? peak - before : 0;
    before = gLive.load();
    gPeak.store(before);
    return grown;
}

// Mono 16-bit input of `frames`, in 64 KB blocks as a host hands them over; returns the frames
// that come out, or -1 when a call fails. `mostBytes` gets the most heap any call took.
std::int64_t ConvertFrames(clResampler& resampler, const clWaveFormat& format, std::size_t frames,
                           std::size_t& mostBytes) {
    std::vector<std::uint8_t> bytes(2 * frames);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
    constexpr std::size_t kBlockBytes = 65536;
    std::int64_t out = 0;
    std::size_t before = gLive.load();
    gPeak.store(before);
    for (std::size_t at = 0;;) {
        const std::size_t count = std::min(kBlockBytes, bytes.size() - at);
        clAudioBuffer block(bytes.data() + at, static_cast<std::uint32_t>(count), format);
        at += count;
        const bool final = at == bytes.size();
        if (!resampler.Process(block, final)) return -1;
        out += resampler.Output().Valid() / 2;
        mostBytes = std::max(mostBytes, PeakSinceRestart(before));
        if (final) return out;
    }
}

// Lengths that end at different points of the filters' batches.
TEST(ResamplerRates, EveryRateTakenConvertsToItsExactLengthInBoundedMemory) {
    for (int fin : kInputRates) {
        int accepted = 0;
        for (int fout : kOutputRates) {
            if (fin == fout) continue;
            SCOPED_TRACE(::testing::Message() << fin << " -> " << fout);
            const clWaveFormat format =
                MakeFormat(kWaveTagPcm, 1, static_cast<std::uint32_t>(fin), 16);
            clResampler prepared;
            // A first set-up, which makes every product itself: what the store already holds
            // of other pairs is bounded on its own and not the set-up's.
            clResamplerCache::Shared().Clear();
            std::size_t before = gLive.load();
            gPeak.store(before);
            const bool ok = prepared.Setup(format, fout);
            EXPECT_LE(PeakSinceRestart(before), kMostBytes) << "set-up";
            if (!ok) continue;
            ++accepted;
            std::vector<std::size_t> lengths = {static_cast<std::size_t>(fin) / 7 + 1};
            if (kEveryLength) {
                lengths.insert(lengths.end(),
                               {std::size_t{1}, static_cast<std::size_t>(fin) * 6 / 5 + 12345});
            }
            for (const std::size_t frames : lengths) {
                clResampler resampler = prepared;
                std::size_t mostBytes = 0;
                const std::int64_t out = ConvertFrames(resampler, format, frames, mostBytes);
                EXPECT_EQ(out, static_cast<std::int64_t>(frames * fout / fin))
                    << frames << " frames in";
                EXPECT_LE(mostBytes, kMostBytes) << "a call";
            }
        }
        EXPECT_GT(accepted, 0) << fin << " Hz converts to none of the encoder's rates";
    }
}

// Below 1 kHz a single block makes hundreds of megabytes; far above 768 kHz the long filter's
// transforms need gigabytes: both are refused as the chain's conversion error.
TEST(ResamplerRates, RatesBeyondTheBoundsAreRefusedAtSetup) {
    struct Case {
        int fin, fout;
    };
    const Case refused[] = {{1, 8000},         {999, 8000},   {500, 48000},  {768001, 192000},
                            {1536000, 192000}, {10000000, 44100}, {44100, 999}, {48000, 800000}};
    for (const Case& c : refused) {
        SCOPED_TRACE(::testing::Message() << c.fin << " -> " << c.fout);
        clResampler resampler;
        EXPECT_FALSE(resampler.Setup(
            MakeFormat(kWaveTagPcm, 2, static_cast<std::uint32_t>(c.fin), 16), c.fout));
    }
    clResampler resampler;
    EXPECT_TRUE(resampler.Setup(MakeFormat(kWaveTagPcm, 2, 1000, 16), 8000));
    EXPECT_TRUE(resampler.Setup(MakeFormat(kWaveTagPcm, 2, 768000, 16), 192000));
}

}  // namespace
