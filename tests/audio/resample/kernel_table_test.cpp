#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/resample/kernel_table.h"
#include "audio/resample/real_fft.h"
#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_kernels.h"
#include "audio/resample/resampler_pair_fft.h"
#include "audio/resample/resampler_test_support.h"

// The baseline kernels and the AVX2/FMA ones take the same inputs to the same results. They are
// not bit for bit the same: FMA rounds a product and a sum once where the baseline rounds twice,
// so an output may differ in the last bits of the sums it is made of (where nothing is fused,
// as in the 2- and 4-point transforms or the one-tap decimation, the two agree bit for bit). The
// bound, 1e-14 of the largest output, is some 16 times the worst difference measured (6e-16, on
// whole conversions and on 65536-point transforms alike) and far below any fault, which moves
// outputs by whole parts of their size. The AVX-512 set does in each lane what the AVX2 set does,
// on wider vectors where a pass has the points for them, so the two agree bit for bit.

namespace {

using resampler_test::Random;

constexpr double kTolerance = 1e-14;

bool HaveAvx2() {
    return KernelsOf(KernelSet::kAvx2) != nullptr;
}

bool HaveAvx512() {
    return KernelsOf(KernelSet::kAvx512) != nullptr;
}

// `run` once on each set; the outputs it returns must agree within the bound, and those of the
// AVX-512 set, where the CPU has it, with the AVX2 set's exactly.
void ExpectSameOnBothSets(const std::function<std::vector<double>()>& run,
                          const std::string& what) {
    ASSERT_TRUE(ForceKernels(KernelSet::kBaseline));
    ASSERT_STREQ(ResamplerKernels().name, "baseline");
    const std::vector<double> baseline = run();
    if (HaveAvx512()) {
        ASSERT_TRUE(ForceKernels(KernelSet::kAvx512));
        ASSERT_STREQ(ResamplerKernels().name, "avx512");
        const std::vector<double> avx512 = run();
        ASSERT_TRUE(ForceKernels(KernelSet::kAvx2));
        const std::vector<double> avx2 = run();
        ASSERT_EQ(avx512.size(), avx2.size()) << what;
        const auto differ = std::mismatch(avx512.begin(), avx512.end(), avx2.begin());
        EXPECT_TRUE(differ.first == avx512.end())
            << what << ": avx512 and avx2 differ first at " << differ.first - avx512.begin();
    }
    ASSERT_TRUE(ForceKernels(KernelSet::kAvx2));
    ASSERT_STREQ(ResamplerKernels().name, "avx2");
    const std::vector<double> avx2 = run();
    ASSERT_EQ(baseline.size(), avx2.size()) << what;
    ASSERT_FALSE(baseline.empty()) << what;
    double largest = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        largest = std::max(largest, std::abs(baseline[i]));
        worst = std::max(worst, std::abs(baseline[i] - avx2[i]));
    }
    ASSERT_GT(largest, 0.0) << what;
    EXPECT_LE(worst, kTolerance * largest) << what;
}

class KernelSets : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveAvx2()) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
    }
};

TEST(KernelChoice, TheChosenSetIsTheBestTheCpuRuns) {
    EXPECT_STREQ(ResamplerKernels().name,
                 HaveAvx512() ? "avx512" : (HaveAvx2() ? "avx2" : "baseline"));
    EXPECT_TRUE(!HaveAvx512() || HaveAvx2());
    ASSERT_NE(KernelsOf(KernelSet::kBaseline), nullptr);
    EXPECT_TRUE(ForceKernels(KernelSet::kBaseline));
    EXPECT_STREQ(ResamplerKernels().name, "baseline");
    EXPECT_EQ(ForceKernels(KernelSet::kAvx2), HaveAvx2());
    EXPECT_EQ(ForceKernels(KernelSet::kAvx512), HaveAvx512());
}

TEST_F(KernelSets, ComplexTransforms) {
    constexpr std::size_t kTablePoints = 65536;
    std::vector<double> twiddles(kTablePoints / 2);
    FillComplexFftTwiddles(twiddles.data(), kTablePoints);
    for (const std::size_t points : {2u, 4u, 8u, 32u, 512u, 2048u, 32768u, 65536u}) {
        const std::vector<double> input = Random(2 * points, 7);
        using Transform = void (*)(double*, std::size_t, const double*, std::size_t);
        const std::pair<const char*, Transform> transforms[] = {
            {"forward ", ComplexFftForwardBitReversed}, {"inverse ", ComplexFftInverseBitReversed}};
        for (const auto& [name, transform] : transforms) {
            ExpectSameOnBothSets(
                [&] {
                    std::vector<double> data = input;
                    transform(data.data(), points, twiddles.data(), kTablePoints);
                    return data;
                },
                name + std::to_string(points));
        }
    }
}

// Each of the pair transform's entries, on sizes with an opening radix-2 pass, without one, and
// with a radix-3 pass, joined to either opening pass on short thirds and on its own on long ones;
// the short ones also on either side of the passes with eight points to a vector (a pass of 16
// points has four, one of 32 eight; a third of 16 opens on parts of four, one of 32 of sixteen).
TEST_F(KernelSets, PairTransforms) {
    for (const std::size_t n :
         {16u, 32u, 48u, 64u, 96u, 192u, 2048u, 4096u, 6144u, 12288u, 24576u, 65536u}) {
        clPairFft fft;
        fft.Prepare(n);
        const std::vector<double> re0 = Random(n, 1), im0 = Random(n, 2);
        const std::vector<double> fRe = Random(n, 3), fIm = Random(n, 4);
        std::vector<double> halfRe = re0, halfIm = im0;
        std::fill(halfRe.begin() + n / 2, halfRe.end(), 0.0);
        std::fill(halfIm.begin() + n / 2, halfIm.end(), 0.0);
        const auto both = [](std::vector<double> re, const std::vector<double>& im) {
            re.insert(re.end(), im.begin(), im.end());
            return re;
        };
        const std::string size = " " + std::to_string(n);
        // The in-place entries; those named HalfZero get input whose second half is zero.
        struct InPlace {
            const char* name;
            bool halfZero;
            std::function<void(double* re, double* im)> run;
        };
        const InPlace entries[] = {
            {"Forward", false, [&](double* re, double* im) { fft.Forward(re, im); }},
            {"Inverse", false, [&](double* re, double* im) { fft.Inverse(re, im); }},
            {"Multiply", false,
             [&](double* re, double* im) { fft.Multiply(re, im, fRe.data(), fIm.data()); }},
            {"ForwardHalfZero", true, [&](double* re, double* im) { fft.ForwardHalfZero(re, im); }},
            {"ConvolveHalfZero", true,
             [&](double* re, double* im) { fft.ConvolveHalfZero(re, im, fRe.data(), fIm.data()); }},
        };
        for (const InPlace& entry : entries) {
            ExpectSameOnBothSets(
                [&] {
                    std::vector<double> re = entry.halfZero ? halfRe : re0;
                    std::vector<double> im = entry.halfZero ? halfIm : im0;
                    entry.run(re.data(), im.data());
                    return both(re, im);
                },
                entry.name + size);
        }
        ExpectSameOnBothSets(
            [&] {
                std::vector<double> re(n), im(n);
                fft.MultiplyInverse(re0.data(), im0.data(), fRe.data(), fIm.data(), re.data(),
                                    im.data());
                return both(re, im);
            },
            "MultiplyInverse" + size);
        const std::vector<double> re1 = Random(n, 5), im1 = Random(n, 6);
        const clPairFft::Products products{2,
                                           {re0.data(), re1.data()},
                                           {im0.data(), im1.data()},
                                           {fRe.data(), fIm.data()},
                                           {fIm.data(), fRe.data()}};
        ExpectSameOnBothSets(
            [&] {
                std::vector<double> re(n), im(n);
                fft.MultiplySumInverse(products, re.data(), im.data());
                return both(re, im);
            },
            "MultiplySumInverse" + size);
    }
}

struct Pair {
    std::int32_t fin, fout;
    std::string Name() const { return std::to_string(fin) + " -> " + std::to_string(fout); }
};

ResamplerDesign StereoDesign(const Pair& pair) {
    ResamplerDesign design;
    EXPECT_TRUE(DesignResampler(pair.fin, pair.fout, 2, design)) << pair.Name();
    return design;
}

// The polyphase stages of designs with O = 3, 2 and 1, a lane of one channel and of two, and
// those of one and two taps per phase (11025 -> 192000, 16000 -> 176400), a short cycle over a
// whole step, whose history is walked in pieces (8000 -> 12000), and the longest cycle
// (11025 -> 32000).
TEST_F(KernelSets, Interpolation) {
    for (const Pair& pair : {Pair{44100, 48000}, Pair{32000, 44100}, Pair{8000, 48000},
                             Pair{11025, 192000}, Pair{16000, 176400}, Pair{8000, 12000},
                             Pair{11025, 32000}}) {
        const ResamplerDesign design = StereoDesign(pair);
        const PolyphaseTable& table = design.polyphase;
        const int count = std::max(3 * static_cast<int>(table.order.size()) + 7, 8191);
        const std::size_t o = static_cast<std::size_t>(design.oversampling);
        std::int64_t samples = 0;
        for (int i = 0; i < count; ++i) samples += table.step[i % table.order.size()];
        const std::vector<double> history =
            Random(static_cast<std::size_t>(samples + 2 * table.taps + 64), 21);
        for (int width = 1; width <= 2; ++width) {
            ExpectSameOnBothSets(
                [&] {
                    const std::size_t plane = static_cast<std::size_t>(count) / o + 8;
                    std::vector<double> streams(2 * o * plane, 0.0);
                    std::vector<double*> heads(o);
                    for (std::size_t q = 0; q < o; ++q) heads[q] = streams.data() + 2 * q * plane;
                    int phase = 1;
                    InterpolateBlock(history.data(), 2, width, 0, table, phase, heads.data(),
                                     design.oversampling, 0, static_cast<std::ptrdiff_t>(plane),
                                     count);
                    return streams;
                },
                pair.Name() + " width " + std::to_string(width));
        }
    }
}

TEST_F(KernelSets, Decimation) {
    for (const Pair& pair : {Pair{96000, 44100}, Pair{44100, 32000}, Pair{96000, 48000}}) {
        const ResamplerDesign design = StereoDesign(pair);
        const PolyphaseTable& table = design.polyphase;
        const int factor = design.oversampling;
        const ResidueTable residues = SplitByResidue(table, factor);
        constexpr std::int64_t kLimit = 2500;
        // Each phase plane holds a real and an imaginary half; the taps read a little past them.
        const std::size_t plane =
            static_cast<std::size_t>(kLimit / factor + table.taps + residues.width + 64);
        const std::vector<double> planes = Random(2 * static_cast<std::size_t>(factor) * plane, 31);
        for (int width = 1; width <= 2; ++width) {
            ExpectSameOnBothSets(
                [&] {
                    std::vector<double> out(3 * kLimit, 0.0);
                    int phase = 0;
                    DecimatePhases(planes.data(), static_cast<std::ptrdiff_t>(plane), width, 0, 1,
                                   kLimit, table, residues, phase, out.data(), 2, 0);
                    return out;
                },
                pair.Name() + " width " + std::to_string(width));
        }
    }
}

// The filters themselves come out the same bit for bit on either set, and the same as the plain
// loops: the convolution of two filters row by row as a reference, the design's Kaiser windows
// through its filters (a fused product and sum, or a term taken out of turn, moves last bits).
TEST_F(KernelSets, FilterDesignIsTheSameBitForBit) {
    const auto rows = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> out(a.size() + b.size() - 1, 0.0);
        for (std::size_t k = 0; k < a.size(); ++k) {
            for (std::size_t j = 0; j < b.size(); ++j) out[k + j] += a[k] * b[j];
        }
        return out;
    };
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 1}, {1, 40}, {3, 17}, {16, 16}, {20, 17}, {29, 100}, {47, 16383}};
    for (const auto& [shorter, longer] : sizes) {
        const std::vector<double> a = Random(shorter, 51), b = Random(longer, 52);
        const std::vector<double> expected = rows(a, b);
        for (const KernelSet set : {KernelSet::kBaseline, KernelSet::kAvx2, KernelSet::kAvx512}) {
            if (!ForceKernels(set)) continue;
            EXPECT_EQ(ConvolveFilters(a, b), expected)
                << shorter << " x " << longer << " on " << ResamplerKernels().name;
        }
    }
    for (const Pair& pair : {Pair{44100, 48000}, Pair{8000, 16000}, Pair{96000, 44100}}) {
        ASSERT_TRUE(ForceKernels(KernelSet::kBaseline));
        const ResamplerDesign baseline = StereoDesign(pair);
        ASSERT_TRUE(ForceKernels(KernelSet::kAvx2));
        const ResamplerDesign avx2 = StereoDesign(pair);
        EXPECT_EQ(baseline.fftFilter, avx2.fftFilter) << pair.Name();
        EXPECT_EQ(baseline.polyphase.coefficients, avx2.polyphase.coefficients) << pair.Name();
        if (!ForceKernels(KernelSet::kAvx512)) continue;
        const ResamplerDesign avx512 = StereoDesign(pair);
        EXPECT_EQ(baseline.fftFilter, avx512.fftFilter) << pair.Name();
        EXPECT_EQ(baseline.polyphase.coefficients, avx512.polyphase.coefficients) << pair.Name();
    }
}

// Whole conversions of each engine (up, down, and up and down by a whole factor), on either set.
TEST_F(KernelSets, Conversions) {
    const std::pair<int, int> pairs[] = {{44100, 48000}, {48000, 44100}, {22050, 44100},
                                         {96000, 44100}, {44100, 32000}, {96000, 24000}};
    const std::vector<double> signal = Random(2 * 30000, 41);
    for (const auto& [fin, fout] : pairs) {
        ExpectSameOnBothSets([&] { return resampler_test::ConvertDoubles(fin, fout, 2, signal); },
                             std::to_string(fin) + " -> " + std::to_string(fout));
    }
}

}  // namespace
