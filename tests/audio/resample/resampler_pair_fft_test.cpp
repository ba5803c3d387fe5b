#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "audio/resample/kernel_table.h"
#include "audio/resample/resampler_pair_fft.h"
#include "audio/resample/resampler_test_support.h"

// The pair transform keeps its spectrum in an order of its own, so what can be checked is what
// the converter uses: the round trip and bin-by-bin products as circular convolutions.

namespace {

using resampler_test::Random;

// Powers of two and three times powers of two; of the latter, thirds that open with a radix-2
// and with a radix-4 pass, up to and past the longest third whose radix-3 pass is fused.
const std::size_t kSizes[] = {16, 32, 48, 64, 96, 128, 2048, 3072, 4096, 6144, 12288, 24576, 32768};

TEST(PairFft, ForwardThenInverseMultipliesByTheSize) {
    for (std::size_t n : kSizes) {
        clPairFft fft;
        fft.Prepare(n);
        const std::vector<double> re0 = Random(n, 1), im0 = Random(n, 2);
        std::vector<double> re = re0, im = im0;
        fft.Forward(re.data(), im.data());
        fft.Inverse(re.data(), im.data());
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(re[i], re0[i] * n, 1e-11 * n) << n << " at " << i;
            ASSERT_NEAR(im[i], im0[i] * n, 1e-11 * n) << n << " at " << i;
        }
    }
}

// Two channels in the real and imaginary parts, a real filter: each channel comes back as its
// own circular convolution with the filter, N times, with no trace of the other.
TEST(PairFft, ProductsAreCircularConvolutionsPerChannel) {
    for (std::size_t n : {16u, 48u, 64u, 384u, 512u, 2048u}) {
        clPairFft fft;
        fft.Prepare(n);
        const std::vector<double> left = Random(n, 3), right = Random(n, 4), filter = Random(n, 5);
        std::vector<double> hRe = filter, hIm(n, 0.0), re = left, im = right;
        fft.Forward(hRe.data(), hIm.data());
        fft.Forward(re.data(), im.data());
        fft.Multiply(re.data(), im.data(), hRe.data(), hIm.data());
        fft.Inverse(re.data(), im.data());
        for (std::size_t k = 0; k < n; ++k) {
            double expectLeft = 0, expectRight = 0;
            for (std::size_t j = 0; j < n; ++j) {
                expectLeft += left[j] * filter[(k + n - j) % n];
                expectRight += right[j] * filter[(k + n - j) % n];
            }
            ASSERT_NEAR(re[k], expectLeft * n, 1e-10 * n) << n << " at " << k;
            ASSERT_NEAR(im[k], expectRight * n, 1e-10 * n) << n << " at " << k;
        }
    }
}

TEST(PairFft, OneWalkConvolutionMatchesTheSeparateSteps) {
    for (std::size_t n : kSizes) {
        clPairFft fft;
        fft.Prepare(n);
        std::vector<double> hRe = Random(n, 8), hIm(n, 0.0);
        fft.Forward(hRe.data(), hIm.data());
        std::vector<double> re = Random(n, 9), im = Random(n, 10);
        std::fill(re.begin() + static_cast<std::ptrdiff_t>(n / 2), re.end(), 0.0);
        std::fill(im.begin() + static_cast<std::ptrdiff_t>(n / 2), im.end(), 0.0);
        std::vector<double> oneRe = re, oneIm = im;
        fft.ForwardHalfZero(re.data(), im.data());
        const std::vector<double> spectrumRe = re, spectrumIm = im;
        std::vector<double> productRe(n), productIm(n);
        fft.MultiplyInverse(re.data(), im.data(), hRe.data(), hIm.data(), productRe.data(),
                            productIm.data());
        ASSERT_EQ(re, spectrumRe);  // the spectrum is left for the next product
        ASSERT_EQ(im, spectrumIm);
        fft.Multiply(re.data(), im.data(), hRe.data(), hIm.data());
        fft.Inverse(re.data(), im.data());
        fft.ConvolveHalfZero(oneRe.data(), oneIm.data(), hRe.data(), hIm.data());
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_DOUBLE_EQ(oneRe[i], re[i]) << n << " at " << i;
            ASSERT_DOUBLE_EQ(oneIm[i], im[i]) << n << " at " << i;
            ASSERT_DOUBLE_EQ(productRe[i], re[i]) << n << " at " << i;
            ASSERT_DOUBLE_EQ(productIm[i], im[i]) << n << " at " << i;
        }
    }
}

TEST(PairFft, HalfZeroFormIgnoresTheUpperHalf) {
    for (std::size_t n : kSizes) {
        clPairFft fft;
        fft.Prepare(n);
        std::vector<double> re = Random(n, 6), im = Random(n, 7);
        std::fill(re.begin() + static_cast<std::ptrdiff_t>(n / 2), re.end(), 0.0);
        std::fill(im.begin() + static_cast<std::ptrdiff_t>(n / 2), im.end(), 0.0);
        std::vector<double> dirtyRe = re, dirtyIm = im;
        std::fill(dirtyRe.begin() + static_cast<std::ptrdiff_t>(n / 2), dirtyRe.end(), 1e300);
        std::fill(dirtyIm.begin() + static_cast<std::ptrdiff_t>(n / 2), dirtyIm.end(), -1e300);
        fft.Forward(re.data(), im.data());
        fft.ForwardHalfZero(dirtyRe.data(), dirtyIm.data());
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_DOUBLE_EQ(dirtyRe[i], re[i]) << n << " at " << i;
            ASSERT_DOUBLE_EQ(dirtyIm[i], im[i]) << n << " at " << i;
        }
    }
}

// The zeros past `filled` are taken as read, never read: garbage there changes nothing, and the
// spectrum is that of the plain transform of the zero-padded input to the bit (the converter's
// output must not move), on every kernel set, with values ending in each part of the opening
// pass (quarters, halves or thirds) and on its boundaries. The sizes open with a radix-4 pass, a
// radix-2 pass, and a radix-3 pass joined to the opening on a short third or alone on a long one.
TEST(PairFft, FilledFormIsThePlainTransformOfTheZeroPaddedInput) {
    const auto bits = [](const std::vector<double>& values) {
        std::vector<std::uint64_t> out;
        for (double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
        return out;
    };
    // The best set last, so that later tests run on what the converter would choose.
    for (const KernelSet set : {KernelSet::kBaseline, KernelSet::kAvx2, KernelSet::kAvx512}) {
        if (!ForceKernels(set)) continue;
        for (std::size_t n : {16u, 32u, 48u, 2048u, 6144u, 12288u, 24576u, 65536u, 131072u}) {
            clPairFft fft;
            fft.Prepare(n);
            for (std::size_t wanted : {std::size_t{8}, n / 4, n / 3, n / 2 + 8, 2 * n / 3 + 8,
                                       3 * n / 4 - 8, n - 8, n}) {
                const std::size_t filled = std::max<std::size_t>(8, wanted / 8 * 8);
                std::vector<double> re = Random(n, 11), im = Random(n, 12);
                std::fill(re.begin() + static_cast<std::ptrdiff_t>(filled), re.end(), 0.0);
                std::fill(im.begin() + static_cast<std::ptrdiff_t>(filled), im.end(), 0.0);
                std::vector<double> dirtyRe = re, dirtyIm = im;
                std::fill(dirtyRe.begin() + static_cast<std::ptrdiff_t>(filled), dirtyRe.end(),
                          1e300);
                std::fill(dirtyIm.begin() + static_cast<std::ptrdiff_t>(filled), dirtyIm.end(),
                          -1e300);
                fft.Forward(re.data(), im.data());
                fft.ForwardFilled(dirtyRe.data(), dirtyIm.data(), filled);
                ASSERT_EQ(bits(dirtyRe), bits(re)) << ResamplerKernels().name << " " << n << " "
                                                   << filled;
                ASSERT_EQ(bits(dirtyIm), bits(im)) << ResamplerKernels().name << " " << n << " "
                                                   << filled;
            }
        }
    }
}

}  // namespace
