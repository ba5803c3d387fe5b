#include <gtest/gtest.h>

#include <vector>

#include "audio/resample/resampler_split_convolver.h"
#include "audio/resample/resampler_test_support.h"

// The split engine must give what the plain convolution gives: of the zero-stuffed block at every
// position (down), of the whole block at every O-th position (up), for each phase offset, both
// channel counts, a factor of 1, and blocks short and long against the filter.

namespace {

using resampler_test::Random;

struct Case {
    int factor;
    std::size_t taps, inputs, count, start, length;
};

// Blocks shorter than the most inputs, a filter longer than the block, outputs cut before the
// convolution ends, sizes that pick a transform of three times a power of two, and blocks
// several times the filter's length, which fill more than half of the transform. Factors past
// 3 (the whole factors of 4 and 12 the converter uses) interleave through their own path.
const Case kCases[] = {
    {2, 31, 20, 20, 0, 80},    {2, 31, 20, 13, 1, 80},    {3, 100, 24, 24, 2, 96},
    {3, 100, 24, 9, 1, 60},    {3, 17, 40, 40, 0, 160},   {2, 64, 32, 32, 1, 64},
    {3, 301, 64, 64, 2, 400},  {1, 31, 100, 100, 0, 130}, {1, 31, 100, 77, 0, 120},
    {3, 50, 200, 200, 1, 650}, {2, 20, 300, 299, 1, 617}, {4, 61, 50, 50, 3, 260},
    {12, 150, 30, 29, 5, 500}, {5, 40, 90, 90, 0, 489},
};

// Most of these cases run past their transform by a few positions, which wrap; the others fit.
TEST(SplitConvolver, EqualsTheConvolutionOfTheStuffedBlock) {
    for (const Case& c : kCases) {
        const std::vector<double> taps = Random(c.taps, 1);
        clSplitConvolver convolver;
        convolver.Prepare(taps, c.factor, c.inputs, c.length, clSplitConvolver::Use::kInterleaved);
        // Two channels interleaved with a third the engine must not read.
        const std::size_t stride = 3;
        const std::vector<double> input = Random(c.count * stride, 2);
        for (int channels = 1; channels <= 2; ++channels) {
            // The result is added to what the overlap holds and stored over the rest; the
            // overlap ends on and off a round of O, and before the first input.
            const std::size_t overlap = (c.length / 2 + channels) / 2 - c.start % 2;
            std::vector<double> out(c.length * channels, 0.25);
            convolver.Convolve(input.data(), channels == 2 ? input.data() + 1 : nullptr, stride,
                               c.count, c.start, overlap, c.length, out.data());
            for (std::size_t n = 0; n < c.length; ++n) {
                for (int k = 0; k < channels; ++k) {
                    double expect = n < overlap ? 0.25 : 0.0;
                    for (std::size_t j = 0; j < c.count; ++j) {
                        const std::size_t at = c.start + j * c.factor;
                        if (n >= at && n - at < c.taps)
                            expect += taps[n - at] * input[j * stride + k];
                    }
                    ASSERT_NEAR(out[n * channels + k], expect, 1e-12)
                        << "factor " << c.factor << " taps " << c.taps << " count " << c.count
                        << " start " << c.start << " channels " << channels << " points "
                        << convolver.Points() << " at " << n;
                }
            }
        }
    }
}

struct KeptCase {
    int factor;
    std::size_t taps, count, offset, length;
};

// Every offset below O, blocks that do not divide by O, a filter longer than the block, a factor
// of 1, and blocks several times the filter's length.
const KeptCase kKeptCases[] = {
    {2, 31, 40, 0, 80},   {2, 31, 41, 1, 80},   {3, 100, 48, 0, 96},
    {3, 100, 47, 1, 96},  {3, 100, 46, 2, 96},  {3, 301, 200, 2, 400},
    {1, 31, 120, 0, 150}, {3, 40, 301, 2, 340}, {2, 25, 250, 1, 274},
};

TEST(SplitConvolver, KeptOutputsEqualEveryOthOutputOfTheConvolution) {
    for (const KeptCase& c : kKeptCases) {
        const std::size_t o = static_cast<std::size_t>(c.factor);
        const std::vector<double> taps = Random(c.taps, 5);
        clSplitConvolver convolver;
        convolver.Prepare(taps, c.factor, (c.count + o - 1) / o + 1, c.length,
                          clSplitConvolver::Use::kKeptOutputs);
        const std::vector<double> left = Random(c.count, 6), right = Random(c.count, 7);
        for (int channels = 1; channels <= 2; ++channels) {
            // The streams hold leftovers of an earlier block wherever the samples do not go.
            const std::size_t plane = convolver.Points() + 8;
            std::vector<double> streams(2 * o * plane, 7.0);
            for (std::size_t k = 0; k < c.count; ++k) {
                const std::size_t q = k % o;
                double* re = streams.data() + 2 * q * plane +
                             clSplitConvolver::StreamDelay(q, c.offset) + k / o;
                re[0] = left[k];
                if (channels == 2) re[plane] = right[k];
            }
            std::vector<double> out0(convolver.Points(), 1e300), out1(convolver.Points(), 1e300);
            convolver.ConvolveStreams(streams.data(), plane, c.count, c.offset, channels == 2,
                                      out0.data(), out1.data());
            for (std::size_t j = 0; c.offset + j * o < c.length; ++j) {
                const std::size_t n = c.offset + j * o;
                double expectLeft = 0, expectRight = 0;
                for (std::size_t k = 0; k < c.count; ++k) {
                    if (n < k || n - k >= c.taps) continue;
                    expectLeft += taps[n - k] * left[k];
                    expectRight += taps[n - k] * right[k];
                }
                ASSERT_NEAR(out0[j], expectLeft, 1e-12)
                    << "factor " << c.factor << " count " << c.count << " offset " << c.offset
                    << " channels " << channels << " at " << n;
                if (channels == 2) {
                    ASSERT_NEAR(out1[j], expectRight, 1e-12) << n;
                }
            }
        }
    }
}

// A block after a longer one: nothing of the earlier block may remain, wrapped positions
// included (the transform is a little short of the longer block's convolution).
TEST(SplitConvolver, KeepsNothingFromTheBlockBefore) {
    const std::vector<double> taps = Random(50, 3);
    clSplitConvolver convolver;
    convolver.Prepare(taps, 3, 30, 150, clSplitConvolver::Use::kInterleaved);
    ASSERT_LT(convolver.Points(), 50u);
    const std::vector<double> loud = Random(60, 4);
    std::vector<double> out(300);
    convolver.Convolve(loud.data(), loud.data() + 1, 2, 30, 0, 0, 150, out.data());
    const std::vector<double> impulse = {1.0, 0.0};
    convolver.Convolve(impulse.data(), impulse.data() + 1, 2, 1, 1, 0, 150, out.data());
    for (std::size_t n = 0; n < 150; ++n) {
        const double expect = n >= 1 && n - 1 < taps.size() ? taps[n - 1] : 0.0;
        ASSERT_NEAR(out[2 * n], expect, 1e-13) << n;
        ASSERT_NEAR(out[2 * n + 1], 0.0, 1e-13) << n;
    }
}

}  // namespace
