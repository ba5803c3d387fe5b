/*
 * Test helpers that turn a signal into bytes, push it through a resampler and turn the result back
 * into samples. ConvertDoubles sets up a fresh resampler for one rate pair, packs its samples as
 * bytes and hands them to Convert, which feeds blocks until the last one has gone in flagged as
 * final. A failed Setup or Process comes back as an empty vector, so a caller should check the
 * size before reading samples.
 */
#pragma once

// Drives a clResampler over a whole signal in a chosen block pattern and collects its output.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/resample/resampler.h"
#include "audio/wave_format.h"

namespace resampler_test {

// Values uniform in [-1, 1), the same for the same seed.
inline std::vector<double> Random(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(count);
    for (double& v : values) v = value(generator);
    return values;
}

enum class Blocks { Whole, Fixed4096, Random };

// One conversion's input and output rates, in Hz.
struct Pair {
    int fin, fout;
};

inline clWaveFormat MakeFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                               std::uint16_t bits) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{tag, channels, rate, 0, 0, bits, 0});
    return format;
}

// Feeds `bytes` (whole frames of `format`) and returns every byte the converter emits.
inline std::vector<std::uint8_t> Convert(clResampler& resampler, const clWaveFormat& format,
                                         const std::vector<std::uint8_t>& bytes, Blocks blocks,
                                         unsigned seed = 1) {
    // Divides the byte count below, so it must not be zero. MakeFormat leaves this field zero in
    // the record it passes, which makes Set responsible for deriving it.
    const std::uint32_t frameBytes = format.Record().nBlockAlign;
    const std::size_t frames = bytes.size() / frameBytes;
    std::mt19937 generator(seed);
    // Starts at 1 so that a random block always advances the position while frames remain.
    std::uniform_int_distribution<std::size_t> randomFrames(1, 5000);
    std::vector<std::uint8_t> out;
    std::size_t position = 0;
    bool finished = false;
    while (!finished) {
        std::size_t count = frames - position;
        if (blocks == Blocks::Fixed4096) count = std::min<std::size_t>(count, 4096);
        if (blocks == Blocks::Random) count = std::min(count, randomFrames(generator));
        // Set on the block that reaches the end: 10000 frames in fixed blocks go in as 4096, 4096
        // and 1808, the third one final. Empty input still makes one pass, with an empty final
        // block.
        const bool final = position + count == frames;
        clAudioBuffer block(bytes.data() + position * frameBytes,
                            static_cast<std::uint32_t>(count * frameBytes), format);
        // Drops the output gathered so far, so a partial conversion can't pass for a whole one.
        if (!resampler.Process(block, final)) return {};
        const clAudioBuffer& output = resampler.Output();
        out.insert(out.end(), output.Data(), output.Data() + output.Valid());
        position += count;
        finished = final;
    }
    return out;
}

inline std::vector<std::uint8_t> AsBytes(const std::vector<double>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(double));
    // An empty vector may return a null data pointer, which memcpy does not allow even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

inline std::vector<double> AsDoubles(const std::vector<std::uint8_t>& bytes) {
    // The division rounds down, so trailing bytes short of a whole double are ignored.
    std::vector<double> samples(bytes.size() / sizeof(double));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(double));
    return samples;
}

// Converts interleaved 64-bit float samples in one block.
inline std::vector<double> ConvertDoubles(int fin, int fout, int channels,
                                          const std::vector<double>& samples,
                                          Blocks blocks = Blocks::Whole) {
    const clWaveFormat format = MakeFormat(kWaveTagFloat, static_cast<std::uint16_t>(channels),
                                           static_cast<std::uint32_t>(fin), 64);
    clResampler resampler;
    if (!resampler.Setup(format, fout)) return {};
    return AsDoubles(Convert(resampler, format, AsBytes(samples), blocks));
}

}  // namespace resampler_test
