// Hosts cut their blocks anywhere, also inside a frame: whatever the split, the chain must give
// exactly the bytes it gives for the whole stream in one block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/audio_converter.h"
#include "audio/sample_accessor.h"

namespace {

clWaveFormat Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const auto blockAlign = static_cast<uint16_t>(channels * bits / 8);
    clWaveFormat format;
    format.Set(WaveFormatRecord{tag, channels, rate, blockAlign * rate, blockAlign, bits, 0});
    return format;
}

struct Case {
    const char* name;
    clWaveFormat in, out;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Half a second of a different tone per channel over a little noise; G.711 gets random codes.
std::vector<uint8_t> Signal(const clWaveFormat& format) {
    const WaveFormatRecord& r = format.Record();
    const uint32_t frames = r.nSamplesPerSec / 2;
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * r.nBlockAlign);
    std::mt19937 random(7);
    if (SampleKindOf(format) == SampleKind::None || r.wFormatTag == 6 || r.wFormatTag == 7) {
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        return bytes;
    }
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    clSampleAccessor samples(format, bytes.data());
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < r.nChannels; ++c) {
            const double tone =
                0.6 * std::sin(2 * M_PI * (300.0 + 250.0 * c) * i / r.nSamplesPerSec);
            samples.WriteNormalized(static_cast<size_t>(i) * r.nChannels + c, tone + noise(random));
        }
    }
    return bytes;
}

// Feeds the stream in the given pieces (the last one carries the final flag) and returns every
// byte the chain produced.
std::vector<uint8_t> Convert(const Case& c, const std::vector<uint8_t>& stream,
                             const std::vector<size_t>& pieces) {
    clAudioConverter converter;
    EXPECT_TRUE(converter.Configure(c.in, c.out, true));
    std::vector<uint8_t> result;
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Each piece in storage of its own, as the host's copy is, so that the chain cannot
        // lean on the bytes that follow it.
        clAudioBuffer block(stream.data() + at, static_cast<uint32_t>(pieces[i]), c.in);
        at += pieces[i];
        EXPECT_TRUE(converter.Process(block, c.out, i + 1 == pieces.size()));
        const clAudioBuffer& out = converter.Output();
        EXPECT_TRUE(clAudioConverter::Equal(out.Format(), c.out) || out.Valid() == 0);
        result.insert(result.end(), out.Data(), out.Data() + out.Valid());
    }
    return result;
}

// Random piece sizes that cover the stream: single bytes, odd sizes, empty pieces between and
// now and then a long run; the last piece is empty every other seed.
std::vector<size_t> RandomPieces(size_t total, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<size_t> pieces;
    for (size_t at = 0; at < total;) {
        size_t size = 0;
        switch (random() % 6) {
            case 0:
                size = 1;
                break;
            case 1:
                size = 0;
                break;
            case 2:
                size = 1 + random() % 17;
                break;
            case 3:
                size = 1001;
                break;
            case 4:
                size = 4099;
                break;
            default:
                size = 1 + random() % 30000;
                break;
        }
        size = std::min(size, total - at);
        pieces.push_back(size);
        at += size;
    }
    if (seed % 2 == 0) pieces.push_back(0);
    return pieces;
}

class BlockCuts : public testing::TestWithParam<Case> {};

TEST_P(BlockCuts, AnySplitGivesTheBytesOfOneBlock) {
    const Case& c = GetParam();
    std::vector<uint8_t> stream = Signal(c.in);
    // A cut frame at the very end too: the stream's last frame is incomplete.
    stream.resize(stream.size() + c.in.Record().nBlockAlign / 2);
    const std::vector<uint8_t> whole = Convert(c, stream, {stream.size()});
    ASSERT_FALSE(whole.empty());
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::vector<uint8_t> split = Convert(c, stream, RandomPieces(stream.size(), seed));
        ASSERT_EQ(split.size(), whole.size()) << "seed " << seed;
        size_t first = 0;
        while (first < whole.size() && split[first] == whole[first]) ++first;
        EXPECT_EQ(first, whole.size()) << "seed " << seed << ": first differing byte";
    }
}

const Case kCases[] = {
    {"float32_to_int32", Format(3, 2, 44100, 32), Format(1, 2, 44100, 32)},
    {"float64_to_int32", Format(3, 2, 22050, 64), Format(1, 2, 22050, 32)},
    {"int24_to_int16", Format(1, 2, 22050, 24), Format(1, 2, 22050, 16)},
    {"surround_to_stereo", Format(1, 6, 22050, 16), Format(1, 2, 22050, 16)},
    {"stereo_to_mono", Format(1, 2, 22050, 24), Format(1, 1, 22050, 24)},
    {"mono_to_stereo", Format(1, 1, 22050, 16), Format(1, 2, 22050, 16)},
    {"rate_up", Format(1, 2, 44100, 16), Format(1, 2, 48000, 16)},
    {"rate_down", Format(1, 2, 48000, 24), Format(1, 2, 44100, 24)},
    {"all_stages", Format(3, 6, 44100, 32), Format(1, 2, 32000, 32)},
    {"all_stages_to_mono", Format(3, 2, 48000, 64), Format(1, 1, 44100, 32)},
    {"alaw_decoded", Format(6, 2, 8000, 8), Format(1, 2, 8000, 16)},
    {"mulaw_decoded_mixed_resampled", Format(7, 2, 8000, 8), Format(1, 1, 11025, 16)},
};

INSTANTIATE_TEST_SUITE_P(Stages, BlockCuts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
