#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler.h"
#include "audio/resample/resampler_test_support.h"
#include "support/aligned_block.h"

// A call that fails (here: the final call's silence cannot be had) must not leave the converter
// pointing at the caller's block: the caller may reuse or free it as soon as the call returns.

namespace {

// Cache-aligned storage of exactly this many bytes fails while it is set.
std::atomic<std::size_t> gFailingSize{0};

}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (size == gFailingSize.load()) throw std::bad_alloc();
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* block = AllocateAligned(align, size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void operator delete(void* block, std::align_val_t) noexcept {
    FreeAligned(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    FreeAligned(block);
}

namespace {

using namespace resampler_test;

TEST(ResamplerFailure, AFailedCallKeepsItsOwnCopyOfTheCallersBytes) {
    const clWaveFormat format = MakeFormat(kWaveTagFloat, 2, 44100, 64);
    const std::vector<double> signal = Random(2 * 1000, 3);
    const std::vector<double> expected = ConvertDoubles(44100, 48000, 2, signal);
    ASSERT_EQ(expected.size(), 2u * 1088);

    clResampler resampler;
    ASSERT_TRUE(resampler.Setup(format, 48000));
    std::vector<double> callers = signal;
    {
        clAudioBuffer block;
        ASSERT_TRUE(block.Assign(callers.data(), static_cast<std::uint32_t>(callers.size() * 8),
                                 format, true));
        cache_line_blocks::ReleaseKept();  // a kept block would be taken instead of a new one
        gFailingSize = resampler.FlushFrames() * 16;  // the final call's silence, stereo float64
        EXPECT_FALSE(resampler.Process(block, true));
        gFailingSize = 0;
    }
    // The caller reuses its block; a converter still reading it would put NaN in the stream.
    std::fill(callers.begin(), callers.end(), std::numeric_limits<double>::quiet_NaN());

    clAudioBuffer empty;
    empty.Format() = format;
    ASSERT_TRUE(resampler.Process(empty, true));
    const std::vector<double> out = AsDoubles(std::vector<std::uint8_t>(
        resampler.Output().Data(), resampler.Output().Data() + resampler.Output().Valid()));
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << i;
}

}  // namespace
