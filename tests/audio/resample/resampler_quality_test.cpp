#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "audio/resample/real_fft.h"
#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_test_support.h"

// The converter measured as a user of a rate converter measures one, on 64-bit float signals
// where the sample format adds no noise of its own:
// - spurious tones over the whole stop band, from its very edge: down-sampling, tones from the
//   output's Nyquist frequency up to the input's must vanish; up-sampling, the images of pass-band
//   tones up to the input's Nyquist frequency must;
// - the spectrum through a window whose side lobes lie far below the levels measured;
// - the signal-to-noise ratio against the ideal sine at the output rate, not one fitted to it.

namespace {

using namespace resampler_test;

// Spread over the chain's rates, both directions, every oversampling factor and every engine
// (down by a whole factor: 44100 -> 22050, 96000 -> 32000, 192000 -> 48000), and every transform
// size the down-sampling batches take (176400 -> 48000: the largest).
const Pair kPairs[] = {{8000, 44100},  {11025, 48000},  {44100, 48000},  {22050, 44100},
                       {32000, 44100}, {24000, 176400}, {88200, 96000},  {48000, 44100},
                       {96000, 44100}, {44100, 32000},  {192000, 48000}, {176400, 11025},
                       {22050, 16000}, {44100, 22050},  {96000, 32000},  {176400, 48000}};

#if defined(__SANITIZE_ADDRESS__)
// Instrumented, each conversion takes tens of times longer; the band edges still run.
constexpr bool kEveryTone = false;
#else
constexpr bool kEveryTone = true;
#endif

constexpr double kLimitDb = -160.0;
// Kaiser window of beta 27: side lobes near -250 dB, a main lobe of about 9 bins either side.
constexpr double kWindowBeta = 27.0;
constexpr std::size_t kMainLobeBins = 12;

// The filters' switch-on and switch-off at both ends of a tone: half the long filter's span and
// the short filter's, with a margin.
double EdgeSeconds(const Pair& p) {
    ResamplerDesign design;
    if (!DesignResampler(p.fin, p.fout, 1, design)) return 0.0;
    const double longRate = static_cast<double>(design.up ? design.rate2 : design.rate1);
    return 0.5 * design.fftLength / longRate +
           0.5 * design.polyphaseLength / static_cast<double>(design.up ? design.rate1 : design.rate2) +
           0.02;
}

// Output samples the spectrum is taken over: a power of two, a fifth of a second or more.
std::size_t AnalysisLength(int rate) {
    std::size_t length = 1;
    while (static_cast<double>(length) < 0.2 * rate) length *= 2;
    return length;
}

struct Converted {
    std::vector<double> output;
    std::size_t begin = 0;  // first output sample past the switch-on
};

// A full-scale tone long enough for the analysis between the two edges, converted in one block;
// stereo, the same tone in both channels, which travel the converter together.
Converted ConvertTone(const Pair& p, double frequency, int channels = 1) {
    const double edge = EdgeSeconds(p);
    const double seconds = 2.0 * edge + static_cast<double>(AnalysisLength(p.fout)) / p.fout + 0.01;
    const std::size_t c = static_cast<std::size_t>(channels);
    std::vector<double> tone(static_cast<std::size_t>(seconds * p.fin) * c);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i / c) / p.fin);
    }
    Converted converted;
    converted.output = ConvertDoubles(p.fin, p.fout, channels, tone);
    converted.begin = static_cast<std::size_t>(edge * p.fout);
    return converted;
}

double Db(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-300));
}

// Amplitude spectrum in full-scale units (a full-scale sine on a bin reads 1 there).
std::vector<double> Spectrum(const Converted& c, std::size_t length) {
    std::vector<double> data(length);
    double windowSum = 0.0;
    const double scale = 1.0 / std::cyl_bessel_i(0.0, kWindowBeta);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = 2.0 * static_cast<double>(i) / static_cast<double>(length - 1) - 1.0;
        const double w = std::cyl_bessel_i(0.0, kWindowBeta * std::sqrt(std::max(0.0, 1.0 - t * t))) *
                         scale;
        windowSum += w;
        data[i] = c.output[c.begin + i] * w;
    }
    const int n = static_cast<int>(length);
    std::vector<int> work(RealFftWorkAreaSize(n), 0);
    std::vector<double> table(RealFftTableSize(n));
    RealFft(n, 1, data.data(), work.data(), table.data());
    std::vector<double> amplitude(length / 2 + 1);
    amplitude[0] = std::abs(data[0]) / windowSum;
    amplitude[length / 2] = std::abs(data[1]) / windowSum;
    for (std::size_t k = 1; k < length / 2; ++k)
        amplitude[k] = 2.0 * std::hypot(data[2 * k], data[2 * k + 1]) / windowSum;
    return amplitude;
}

// The strongest spectral line of a converted tone; up-sampling leaves out the main lobe around
// the tone, which belongs there. Down-sampling, the tone itself must be gone too.
double WorstSpurDb(const Pair& p, double tone) {
    const bool keepsTone = p.fin < p.fout;
    const Converted c = ConvertTone(p, tone);
    const std::size_t length = AnalysisLength(p.fout);
    if (c.output.size() < c.begin + length) return 0.0;  // too short: fails the check loudly
    const std::vector<double> amplitude = Spectrum(c, length);
    const double binHz = static_cast<double>(p.fout) / static_cast<double>(length);
    double worst = 0.0;
    for (std::size_t k = 0; k < amplitude.size(); ++k) {
        if (keepsTone && std::abs(static_cast<double>(k) - tone / binHz) <= kMainLobeBins) continue;
        worst = std::max(worst, amplitude[k]);
    }
    return Db(worst);
}

std::string Name(const ::testing::TestParamInfo<Pair>& info) {
    return std::to_string(info.param.fin) + "to" + std::to_string(info.param.fout);
}

class ResamplerQuality : public ::testing::TestWithParam<Pair> {};

// Down-sampling: a full-scale tone anywhere from the output's Nyquist frequency up to the
// input's must leave nothing above -160 dBFS. Up-sampling: the images of a tone anywhere in the
// pass band must stay below it, up to 100 Hz short of the input's Nyquist frequency, where the
// design's transition band begins; the last 100 Hz are reported, not held to the limit.
TEST_P(ResamplerQuality, SpuriousTonesFromTheBandEdgeOnStayBelowMinus160DbFs) {
    const Pair p = GetParam();
    const double edge = std::min(p.fin, p.fout) / 2.0;
    std::vector<double> held, reported;
    if (p.fin > p.fout) {
        const double span = p.fin / 2.0 - edge;
        held = {edge, edge + 1.0, edge + 12.0};
        if (kEveryTone) {
            for (double part : {0.01, 0.1, 0.3, 0.6, 0.9, 0.999}) held.push_back(edge + part * span);
        }
    } else {
        held = {edge - 100.0};
        if (kEveryTone) {
            for (double part : {0.01, 0.2, 0.5, 0.8, 0.95}) held.push_back(part * edge);
            held.push_back(edge - 200.0);
            reported = {edge - 50.0, edge - 10.0};
        }
    }
    double worst = -400.0;
    for (double tone : held) {
        const double db = WorstSpurDb(p, tone);
        worst = std::max(worst, db);
        EXPECT_LE(db, kLimitDb) << "tone at " << tone << " Hz";
    }
    std::printf("quality %d->%d worst spurious tone %.1f dBFS\n", p.fin, p.fout, worst);
    for (double tone : reported) {
        std::printf("quality %d->%d tone %.0f Hz (transition band): image %.1f dBFS\n", p.fin,
                    p.fout, tone, WorstSpurDb(p, tone));
    }
}

// Tones at 1 kHz and at 0.45 x the lower rate against the ideal sine at the output rate, aligned
// with the input's first frame: gain, phase and every spurious product count as noise.
TEST_P(ResamplerQuality, SnrAgainstTheIdealSineIsAtLeast160Db) {
    const Pair p = GetParam();
    for (double tone : {1000.0, 0.45 * std::min(p.fin, p.fout)}) {
        const Converted c = ConvertTone(p, tone, 2);
        const std::size_t frames = c.output.size() / 2;
        ASSERT_GT(frames, 2 * c.begin + 1000);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            double signal = 0.0, noise = 0.0;
            for (std::size_t n = c.begin; n < frames - c.begin; ++n) {
                const double ideal =
                    std::sin(2.0 * std::numbers::pi * tone * static_cast<double>(n) / p.fout);
                const double error = c.output[2 * n + channel] - ideal;
                signal += ideal * ideal;
                noise += error * error;
            }
            const double snr = 10.0 * std::log10(signal / std::max(noise, 1e-300));
            if (channel == 0)
                std::printf("quality %d->%d tone %.0f Hz SNR %.1f dB\n", p.fin, p.fout, tone, snr);
            EXPECT_GE(snr, 160.0) << tone << " Hz, channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ResamplerQuality, ::testing::ValuesIn(kPairs), Name);

}  // namespace
