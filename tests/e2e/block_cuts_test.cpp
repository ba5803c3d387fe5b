// Hosts cut their blocks anywhere: LAME must get the same PCM, and so make the same MP3 stream,
// whether the host's bytes come in blocks that split frames or in one block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "support/memory_encoding.h"
#include "support/signal.h"

namespace {

struct Case {
    const char* name;
    Layout layout;
    int rate;
    std::vector<double> tones;  // one per channel
    const char16_t* settings;
};

// gtest picks this up to print the parameter in its messages, in place of the raw bytes of a Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

HostFormatRecord HostFormat(const Case& c) {
    const bool isFloat = c.layout == Layout::Float32 || c.layout == Layout::Float64;
    const auto channels = static_cast<uint16_t>(c.tones.size());
    const auto blockAlign = static_cast<uint16_t>(channels * BytesOf(c.layout));
    const WaveFormatRecord record{isFloat ? kWaveTagFloat : kWaveTagPcm,
                                  channels,
                                  static_cast<uint32_t>(c.rate),
                                  blockAlign * static_cast<uint32_t>(c.rate),
                                  blockAlign,
                                  static_cast<uint16_t>(8 * BytesOf(c.layout)),
                                  0};
    // The record fills the front of the host's byte field and the rest stays zero. For stereo
    // Float32 at 44100 it holds block align 8 and 352800 bytes per second.
    HostFormatRecord host{};
    std::memcpy(host.bytes, &record, sizeof record);
    return host;
}

class BlockCuts : public testing::TestWithParam<Case> {};

TEST_P(BlockCuts, BlocksThatSplitFramesGiveTheStreamOfOneBlock) {
    const Case& c = GetParam();
    const std::vector<uint8_t> pcm = MakeTones(c.layout, c.rate, c.rate, c.tones);
    const HostFormatRecord format = HostFormat(c);
    // A block size larger than the data sends it all in one block, which makes the reference
    // stream.
    const Encoded whole = EncodeToMemory(format, c.settings, pcm, pcm.size() + 1);
    // Without this, two empty streams would compare equal and the test would pass.
    ASSERT_GT(whole.mp3.size(), 1000u);
    // Neither size is a multiple of the frames in kCases (8, 12 and 6 bytes): 1001 = 125 * 8 + 1,
    // so the cut falls inside a sample too.
    for (size_t blockBytes : {1001, 4099}) {
        const Encoded cut = EncodeToMemory(format, c.settings, pcm, blockBytes);
        EXPECT_TRUE(cut.mp3 == whole.mp3) << blockBytes << "-byte blocks";
    }
}

// Resampling 44100 to 48000 makes 160 frames from 147, and a 1001-byte block holds only 125 whole
// ones, so that conversion has to continue across blocks.
const Case kCases[] = {
    {"float32_stereo", Layout::Float32, 44100, {440, 1000}, u"-V 2"},
    {"float32_stereo_resampled", Layout::Float32, 44100, {440, 1000}, u"-V 2 -freq=\"48000\""},
    {"surround_to_stereo", Layout::Int16, 48000, {500, 700, 900, 0, 1100, 1300}, u"-V 2"},
    {"int24_to_mono", Layout::Int24, 44100, {440, 1000}, u"-V 2 -channels=\"mono\""},
};

INSTANTIATE_TEST_SUITE_P(Sources, BlockCuts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
