#pragma once

// The benchmarks' test material and their way of feeding the converter, shared so that timings
// of different programs (and of different builds) convert the very same thing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/resample/resampler.h"
#include "audio/wave_format.h"

namespace bench_signal {

constexpr int kChannels = 2;
constexpr std::size_t kBlockFrames = 8192;  // what a host typically hands over per call

// Music-like: a few tones across the band over quiet noise, stereo float64, interleaved. The
// generator is seeded with the rate, so every build makes the same samples.
inline std::vector<double> MusicLike(int rate, double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> signal(frames * kChannels);
    std::mt19937 generator(rate);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    const double tones[] = {110.0, 1000.0, 4321.0, 0.4 * rate};
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < kChannels; ++c) {
            double x = noise(generator);
            for (double f : tones)
                x += 0.2 * std::sin(2.0 * std::numbers::pi * f * (i + 17.0 * c) / rate);
            signal[i * kChannels + c] = x;
        }
    }
    return signal;
}

// The material's format at `rate`: stereo float64.
inline clWaveFormat Format(int rate) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{kWaveTagFloat, kChannels, static_cast<std::uint32_t>(rate), 0, 0,
                                64, 0});
    return format;
}

// Converts `in` (at `fin`) to `fout` in host-sized blocks; the frames produced, 0 on failure.
inline std::size_t Convert(const std::vector<double>& in, int fin, int fout) {
    const clWaveFormat format = Format(fin);
    clResampler resampler;
    if (!resampler.Setup(format, fout)) return 0;
    const std::size_t frames = in.size() / kChannels;
    std::size_t produced = 0;
    for (std::size_t position = 0; position < frames; position += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, frames - position);
        clAudioBuffer block;
        // Borrowed, never written: the converter only reads its source.
        block.Assign(const_cast<double*>(in.data() + position * kChannels),
                     static_cast<std::uint32_t>(count * kChannels * sizeof(double)), format, true);
        if (!resampler.Process(block, position + count == frames)) return 0;
        produced += resampler.Output().Valid() / (kChannels * sizeof(double));
    }
    return produced;
}

}  // namespace bench_signal
