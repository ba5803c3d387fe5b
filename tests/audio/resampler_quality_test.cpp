#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "audio/resampler_design.h"
#include "audio/resampler_test_support.h"

// Measured rejection and SNR of the converter on 64-bit float signals, where the sample format
// adds no noise of its own: a 170 dB design must show it here.

namespace {

using namespace resampler_test;

struct Pair {
    int fin, fout;
};

const Pair kPairs[] = {
    {44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100}, {44100, 32000}};

constexpr double kSeconds = 1.0;

// The measurement skips the switch-on and switch-off of the tone: half the long filter's span
// (0.11 s at most rates, 0.19 s when the long stage runs at 44.1 kHz) plus a margin.
double EdgeSeconds(int fin, int fout) {
    ResamplerDesign design;
    if (!DesignResampler(fin, fout, 1, design)) return 0.0;
    const double rate = static_cast<double>(design.up ? design.rate2 : design.rate1);
    return 0.5 * design.fftLength / rate + 0.05;
}

std::vector<double> Tone(int rate, double frequency) {
    std::vector<double> signal(static_cast<std::size_t>(kSeconds * rate));
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(2.0 * std::numbers::pi * frequency * i / rate);
    return signal;
}

// Least-squares fit of sin and cos at each frequency over the middle of the output (the first
// output frame is time 0); returns (sin, cos) amplitudes per frequency and the residual.
struct Fit {
    std::vector<double> sine, cosine;
    double signalPower = 0, residualPower = 0, residualPeak = 0;
};

Fit FitTones(const std::vector<double>& y, int rate, double edgeSeconds,
             const std::vector<double>& frequencies) {
    const std::size_t begin = static_cast<std::size_t>(edgeSeconds * rate);
    const std::size_t end = y.size() - begin;
    const std::size_t k = 2 * frequencies.size();
    auto basis = [&](std::size_t j, std::size_t n) {
        const double phase =
            2.0 * std::numbers::pi * frequencies[j / 2] * static_cast<double>(n) / rate;
        return j % 2 == 0 ? std::sin(phase) : std::cos(phase);
    };
    std::vector<double> normal(k * (k + 1), 0.0);
    for (std::size_t n = begin; n < end; ++n) {
        for (std::size_t a = 0; a < k; ++a) {
            const double ba = basis(a, n);
            for (std::size_t b = 0; b < k; ++b) normal[a * (k + 1) + b] += ba * basis(b, n);
            normal[a * (k + 1) + k] += ba * y[n];
        }
    }
    for (std::size_t col = 0; col < k; ++col) {  // Gauss-Jordan; the basis is well conditioned
        for (std::size_t row = 0; row < k; ++row) {
            if (row == col) continue;
            const double factor = normal[row * (k + 1) + col] / normal[col * (k + 1) + col];
            for (std::size_t c = col; c <= k; ++c)
                normal[row * (k + 1) + c] -= factor * normal[col * (k + 1) + c];
        }
    }
    std::vector<double> coefficient(k);
    for (std::size_t a = 0; a < k; ++a)
        coefficient[a] = normal[a * (k + 1) + k] / normal[a * (k + 1) + a];
    Fit fit;
    for (std::size_t j = 0; j < frequencies.size(); ++j) {
        fit.sine.push_back(coefficient[2 * j]);
        fit.cosine.push_back(coefficient[2 * j + 1]);
    }
    for (std::size_t n = begin; n < end; ++n) {
        double model = 0;
        for (std::size_t a = 0; a < k; ++a) model += coefficient[a] * basis(a, n);
        fit.signalPower += model * model;
        fit.residualPower += (y[n] - model) * (y[n] - model);
        fit.residualPeak = std::max(fit.residualPeak, std::abs(y[n] - model));
    }
    return fit;
}

double Db(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-300));
}

class ResamplerQuality : public ::testing::TestWithParam<Pair> {};

// A full-scale tone converted alone: whatever comes out besides the tone is the image
// (up-sampling) or alias (down-sampling) of the stop band.
TEST_P(ResamplerQuality, StopBandIsBelowMinus160DbFs) {
    const Pair p = GetParam();
    double stopBandDb = 0;
    if (p.fin > p.fout) {
        // A tone between the two Nyquist frequencies must vanish.
        const std::vector<double> out =
            ConvertDoubles(p.fin, p.fout, 1, Tone(p.fin, (p.fin / 2 + p.fout / 2) / 2.0));
        const Fit fit = FitTones(out, p.fout, EdgeSeconds(p.fin, p.fout), {1000.0});
        stopBandDb = Db(fit.residualPeak + std::hypot(fit.sine[0], fit.cosine[0]));
    } else {
        // The image of a high tone at Fin - f, folded into the output band where it lands.
        const double tone = 0.9 * p.fin / 2.0;
        double image = p.fin - tone;
        if (image > p.fout / 2.0) image = p.fout - image;
        const std::vector<double> out = ConvertDoubles(p.fin, p.fout, 1, Tone(p.fin, tone));
        const Fit fit = FitTones(out, p.fout, EdgeSeconds(p.fin, p.fout), {tone, image});
        stopBandDb = Db(std::hypot(fit.sine[1], fit.cosine[1]));
    }
    std::printf("quality %d->%d stop band %.1f dBFS\n", p.fin, p.fout, stopBandDb);
    EXPECT_LT(stopBandDb, -160.0);
}

// A 1 kHz tone and one near the top of the pass band keep their amplitude and phase (no delay)
// with at least 150 dB of signal to everything else.
TEST_P(ResamplerQuality, PassBandTonesKeepAtLeast150DbSnr) {
    const Pair p = GetParam();
    const double top = p.fin < p.fout ? p.fin / 2.0 : p.fout / 2.0 - kResamplerMaxTransitionHz;
    for (double tone : {1000.0, 0.9 * top}) {
        const std::vector<double> out = ConvertDoubles(p.fin, p.fout, 2, [&] {
            const std::vector<double> mono = Tone(p.fin, tone);
            std::vector<double> stereo(2 * mono.size());
            for (std::size_t i = 0; i < mono.size(); ++i)
                stereo[2 * i] = stereo[2 * i + 1] = mono[i];
            return stereo;
        }());
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<double> y(out.size() / 2);
            for (std::size_t i = 0; i < y.size(); ++i) y[i] = out[2 * i + channel];
            const Fit fit = FitTones(y, p.fout, EdgeSeconds(p.fin, p.fout), {tone});
            const double snr = 10.0 * std::log10(fit.signalPower / fit.residualPower);
            if (channel == 0)
                std::printf("quality %d->%d tone %.0f Hz SNR %.1f dB\n", p.fin, p.fout, tone, snr);
            EXPECT_GE(snr, 150.0) << tone << " Hz, channel " << channel;
            EXPECT_NEAR(fit.sine[0], 1.0, 1e-6) << tone << " Hz";
            EXPECT_NEAR(std::atan2(fit.cosine[0], fit.sine[0]), 0.0, 1e-7)
                << tone << " Hz: the output is delayed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MainPairs, ResamplerQuality, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             return std::to_string(info.param.fin) + "to" +
                                    std::to_string(info.param.fout);
                         });

}  // namespace
