#pragma once
// Test signals: one sine per channel, written in any of the sample layouts the host may deliver,
// and a measure of how much of a frequency a decoded channel holds.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

enum class Layout { Unsigned8, Int16, Int24, Int32, Float32, Float64 };

inline int BytesOf(Layout layout) {
    switch (layout) {
        case Layout::Unsigned8:
            return 1;
        case Layout::Int16:
            return 2;
        case Layout::Int24:
            return 3;
        case Layout::Int32:
        case Layout::Float32:
            return 4;
        case Layout::Float64:
            return 8;
    }
    return 0;
}

inline void PutSample(Layout layout, double x, uint8_t* at) {
    auto put = [&](int64_t v, int bytes) {
        for (int b = 0; b < bytes; ++b) at[b] = static_cast<uint8_t>(v >> (8 * b));
    };
    switch (layout) {
        case Layout::Unsigned8:
            at[0] = static_cast<uint8_t>(128 + std::lround(x * 127));
            break;
        case Layout::Int16:
            put(std::lround(x * 32767), 2);
            break;
        case Layout::Int24:
            put(std::lround(x * 8388607), 3);
            break;
        case Layout::Int32:
            put(std::llround(x * 2147483647.0), 4);
            break;
        case Layout::Float32: {
            const float f = static_cast<float>(x);
            std::memcpy(at, &f, 4);
            break;
        }
        case Layout::Float64:
            std::memcpy(at, &x, 8);
            break;
    }
}

// frames of interleaved samples; channel c carries a sine of frequencies[c] at amplitude.
inline std::vector<uint8_t> MakeTones(Layout layout, int rate, int frames,
                                      const std::vector<double>& frequencies,
                                      double amplitude = 0.4) {
    const int channels = static_cast<int>(frequencies.size());
    const int bytes = BytesOf(layout);
    std::vector<uint8_t> data(static_cast<size_t>(frames) * channels * bytes);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double x = frequencies[c] > 0
                                 ? amplitude * std::sin(2 * M_PI * frequencies[c] * i / rate)
                                 : 0.0;
            PutSample(layout, x, &data[(static_cast<size_t>(i) * channels + c) * bytes]);
        }
    }
    return data;
}

// Amplitude of frequency in one channel of interleaved floats (a single-bin DFT over the middle).
inline double ToneLevel(const std::vector<float>& samples, int channels, int channel, long rate,
                        double frequency) {
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t begin = frames / 4, end = frames * 3 / 4;
    double re = 0, im = 0;
    for (size_t i = begin; i < end; ++i) {
        const double x = samples[i * channels + channel];
        re += x * std::cos(2 * M_PI * frequency * i / rate);
        im += x * std::sin(2 * M_PI * frequency * i / rate);
    }
    return 2 * std::sqrt(re * re + im * im) / static_cast<double>(end - begin);
}
