#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_design.h"

namespace {

// Figures worked out by hand from the design rules, one row per kind of ratio.
struct DesignCase {
    int fin, fout;
    bool up;
    int oversampling;
    long long rate1, rate2;
    int polyphaseLength, phases, taps;
    int fftLength, fftSize;
    int delay;
};

const DesignCase kDesignCases[] = {
    // 147 is odd and divisible by 3: O = 3; 7056000 / 49950 x d + 1 = 1595.1.
    {44100, 48000, true, 3, 7056000, 144000, 1595, 160, 10, 16383, 32768, 2730},
    // 320 is even: O = 2; 14112000 / 28100 x d + 1 = 5668.3, made odd.
    {32000, 44100, true, 2, 14112000, 88200, 5669, 441, 13, 16383, 32768, 4095},
    // 8000 divides 48000: O = 1; 48000 / 20000 x d + 1 = 28.1, made odd.
    {8000, 48000, true, 1, 48000, 48000, 29, 6, 5, 16383, 32768, 8191},
    // Down: 147 again gives O = 3, R1 = 144000; the decimator runs at 160 x 44100.
    {48000, 44100, false, 3, 144000, 7056000, 1659, 49, 34, 16383, 32768, 2513},
    // 288000 x d / 16382 is 198 Hz, so the long filter doubles.
    {96000, 44100, false, 3, 288000, 14112000, 1659, 49, 34, 32767, 65536, 2511},
    {44100, 32000, false, 2, 88200, 14112000, 7223, 160, 46, 16383, 32768, 2980},
    // 192 kHz to 48 kHz: O = 1 and the trivial decimator.
    {192000, 48000, false, 1, 192000, 192000, 1, 1, 1, 32767, 65536, 4096},
};

TEST(ResamplerDesign, FiguresFollowTheDesignRules) {
    for (const DesignCase& c : kDesignCases) {
        SCOPED_TRACE(::testing::Message() << c.fin << " -> " << c.fout);
        ResamplerDesign d;
        ASSERT_TRUE(DesignResampler(c.fin, c.fout, 2, d));
        EXPECT_EQ(d.up, c.up);
        EXPECT_EQ(d.g, std::gcd(c.fin, c.fout));
        EXPECT_EQ(d.oversampling, c.oversampling);
        EXPECT_EQ(d.rate1, c.rate1);
        EXPECT_EQ(d.rate2, c.rate2);
        EXPECT_EQ(d.polyphaseLength, c.polyphaseLength);
        EXPECT_EQ(d.polyphase.phases, c.phases);
        EXPECT_EQ(d.polyphase.taps, c.taps);
        EXPECT_EQ(d.fftLength, c.fftLength);
        EXPECT_EQ(d.fftSize, c.fftSize);
        EXPECT_EQ(static_cast<int>(d.delayFrames), c.delay);
        EXPECT_EQ(d.fftFilter.size(), static_cast<std::size_t>(c.fftSize));
    }
}

// Over one cycle of the order table the steps must add up to the input consumed by that many
// outputs, or the converter drifts against its own clock.
TEST(ResamplerDesign, StepTablesAdvanceByTheRatioOverACycle) {
    for (const DesignCase& c : kDesignCases) {
        SCOPED_TRACE(::testing::Message() << c.fin << " -> " << c.fout);
        for (int channels : {1, 2}) {
            ResamplerDesign d;
            ASSERT_TRUE(DesignResampler(c.fin, c.fout, channels, d));
            const std::vector<int>& step = d.polyphase.step;
            const long long sum = std::accumulate(step.begin(), step.end(), 0LL);
            const long long reduced = c.fin / std::gcd(c.fin, c.fout);
            if (c.up) {
                EXPECT_EQ(step.size(),
                          static_cast<std::size_t>(d.polyphase.phases) * d.oversampling);
                EXPECT_EQ(sum, channels * reduced);
            } else {
                EXPECT_EQ(step.size(), static_cast<std::size_t>(d.polyphase.phases));
                EXPECT_EQ(sum, c.oversampling == 1 ? c.fin / c.fout : reduced);
            }
            for (int order : d.polyphase.order) {
                ASSERT_GE(order, 0);
                ASSERT_LT(order, d.polyphase.phases);
            }
        }
    }
}

TEST(ResamplerDesign, UnsupportedRatiosAndOversizedRatesFail) {
    ResamplerDesign d;
    EXPECT_FALSE(DesignResampler(8005, 48000, 2, d));  // 8005 / 5 = 1601: no factor 2 or 3
    EXPECT_FALSE(DesignResampler(48000, 8005, 2, d));
    EXPECT_FALSE(DesignResampler(33561, 192000, 2, d));  // R1 = 11187 x 192000 passes 2^31 - 1
    EXPECT_FALSE(DesignResampler(48001, 48000, 2, d));   // R2 = 48001 x 48000 passes 2^31 - 1
    EXPECT_TRUE(DesignResampler(44100, 48000, 2, d));
}

TEST(KaiserWindow, BetaAndBesselFunctionFollowTheirFormulas) {
    EXPECT_DOUBLE_EQ(KaiserBeta(170.0), 17.775260000000003);
    EXPECT_DOUBLE_EQ(KaiserBeta(21.0), 0.0);
    EXPECT_NEAR(KaiserBeta(40.0), 0.5842 * std::pow(19.0, 0.4) + 0.07886 * 19.0, 1e-15);
    EXPECT_EQ(BesselI0(0.0), 1.0);
}

// The window's I0 against its series summed in extended precision, up to and past the window's
// own beta: the design's 170 dB need all but the last few digits (a few units in the last
// place are the rounding of the terms' products).
TEST(KaiserWindow, BesselFunctionHasFullDoublePrecision) {
    for (double x : {1e-3, 0.5, 1.0, 3.0, 6.0, 10.0, 12.5, 17.775260000000003, 25.0, 40.0}) {
        long double sum = 1.0L, term = 1.0L;
        const long double quarter = static_cast<long double>(x) * x / 4.0L;
        for (int k = 1; k < 400; ++k) {
            term *= quarter / (static_cast<long double>(k) * k);
            sum += term;
        }
        const double exact = static_cast<double>(sum);
        EXPECT_NEAR(BesselI0(x), exact, 2e-15 * exact) << "x = " << x;
    }
}

TEST(KaiserWindow, LowPassIsSymmetricWithTheRequestedGain) {
    const std::vector<double> h = KaiserLowPass(1595, 7056000.0, 47025.0, 160.0, KaiserBeta(170.0));
    ASSERT_EQ(h.size(), 1595u);
    EXPECT_DOUBLE_EQ(h[797], 160.0 * 2.0 * 47025.0 / 7056000.0);
    for (std::size_t i = 0; i < h.size(); ++i) ASSERT_DOUBLE_EQ(h[i], h[h.size() - 1 - i]);
    // The sum is the response at 0 Hz: the gain, since 0 Hz lies deep in the pass band.
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 160.0, 1e-6);
}

// |H(f)| / gain of a filter from index 0 at `rate`, in dB.
double ResponseDb(const std::vector<double>& h, double rate, double frequency, double gain) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        re += h[i] * std::cos(phase);
        im -= h[i] * std::sin(phase);
    }
    return 20.0 * std::log10(std::hypot(re, im) / gain);
}

// The designed 170 dB hold at the very edge of the band: the long filter at the output's Nyquist
// frequency, and the interpolation filter flat over its whole pass band. A window whose I0 is a
// few digits off reaches neither.
TEST(KaiserWindow, FiltersMeetTheDesignAtTheBandEdges) {
    ResamplerDesign down;
    ASSERT_TRUE(DesignResampler(48000, 44100, 2, down));
    std::vector<double> longFilter(down.fftFilter.begin(),
                                   down.fftFilter.begin() + down.fftLength);
    for (double& tap : longFilter) tap *= down.fftSize / 2.0;
    const double gain = static_cast<double>(down.rate1) / 48000.0;
    const double nyquistDb = ResponseDb(longFilter, static_cast<double>(down.rate1), 22050.0, gain);
    std::printf("48000 -> 44100: long filter at 22050 Hz %.1f dB\n", nyquistDb);
    EXPECT_LT(nyquistDb, -160.0);

    ResamplerDesign up;
    ASSERT_TRUE(DesignResampler(8000, 44100, 2, up));
    const PolyphaseTable& table = up.polyphase;
    std::vector<double> shortFilter(static_cast<std::size_t>(up.polyphaseLength));
    for (std::size_t k = 0; k < shortFilter.size(); ++k)
        shortFilter[k] = table.At(static_cast<int>(k % table.phases),
                                  static_cast<int>(k / table.phases));
    double worstDb = 0.0;
    for (double frequency = 0.0; frequency <= 4000.0; frequency += 50.0) {
        const double db = ResponseDb(shortFilter, static_cast<double>(up.rate1), frequency,
                                     static_cast<double>(table.phases));
        worstDb = std::max(worstDb, std::abs(db));
    }
    std::printf("8000 -> 44100: interpolation pass band within %.2e dB\n", worstDb);
    EXPECT_LT(worstDb, 1e-7);
}

TEST(PolyphaseTable, PlacesCoefficientsByPhaseAndLeavesUnreachedCellsZero) {
    const PolyphaseTable divides = MakePolyphaseTable({1, 2, 3, 4, 5, 6}, 3);
    EXPECT_EQ(divides.taps, 3);
    EXPECT_EQ(divides.coefficients, (std::vector<double>{1, 4, 0, 2, 5, 0, 3, 6, 0}));
    const PolyphaseTable ragged = MakePolyphaseTable({1, 2, 3, 4, 5, 6, 7}, 3);
    EXPECT_EQ(ragged.coefficients, (std::vector<double>{1, 4, 7, 2, 5, 0, 3, 6, 0}));

    // 1595 = 9 x 160 + 155: phases 155..159 never reach their tenth tap.
    ResamplerDesign d;
    ASSERT_TRUE(DesignResampler(44100, 48000, 2, d));
    for (int phase = 0; phase < 160; ++phase) {
        if (phase < 155) {
            EXPECT_NE(d.polyphase.At(phase, 9), 0.0) << phase;
        } else {
            EXPECT_EQ(d.polyphase.At(phase, 9), 0.0) << phase;
        }
    }
}

TEST(ResamplerSetup, EqualRatesPrepareNothingAndBadFormatsFail) {
    WaveFormatRecord record{kWaveTagFloat, 2, 44100, 0, 0, 64, 0};
    clWaveFormat format;
    format.Set(record);
    clResampler resampler;
    EXPECT_TRUE(resampler.Setup(format, 44100));
    EXPECT_EQ(resampler.Design().fftSize, 0);
    EXPECT_TRUE(resampler.Setup(format, 48000));
    EXPECT_EQ(resampler.Design().oversampling, 3);
    EXPECT_EQ(resampler.Design().fftSize, 32768);

    record.nSamplesPerSec = 8005;
    format.Set(record);
    EXPECT_FALSE(resampler.Setup(format, 48000));
    EXPECT_EQ(resampler.Design().fftSize, 0);
    record.nSamplesPerSec = 44100;
    record.nChannels = 0;
    format.Set(record);
    EXPECT_FALSE(resampler.Setup(format, 48000));
    record.nChannels = 2;
    record.wBitsPerSample = 4;
    format.Set(record);
    EXPECT_FALSE(resampler.Setup(format, 48000));
}

}  // namespace
