// Whole conversions through the exports with the real LAME, decoded again with libmpg123.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_format.h"
#include "support/log_pipe.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/signal.h"

namespace {

// Encodes one second of test tones through the plug-in's exports and checks the decoded MP3 for
// sample rate, channel count, length and tones per channel. Each row of kSources gives an input
// format, a settings text and the result expected of them, and is run once to a file and once to
// memory. The test body makes the PCM, Encode drives one encoder from Create to Destroy and
// gathers the MP3 bytes, and the decoded samples are then measured tone by tone.
struct Source {
    const char* name;
    Layout layout;
    int rate;
    std::vector<double> tones;  // one per channel, 0 for silence
    bool extensible;
    uint32_t channelMask;
    const char16_t* settings;
    long expectedRate;
    // Also the number of inner lists that present and absent need, since the test indexes both by
    // output channel.
    int expectedChannels;
    // For each output channel, the tones that must be present in it and those that must not.
    std::vector<std::vector<double>> present;
    std::vector<std::vector<double>> absent;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages instead of its
// raw bytes.
void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

// Fills the extensible record for every source and copies it whole. For a plain format cbSize
// stays 0 and the bytes after the basic header stay zero.
HostFormatRecord MakeFormat(const Source& source) {
    HostFormatRecord host{};
    const bool isFloat = source.layout == Layout::Float32 || source.layout == Layout::Float64;
    const auto channels = static_cast<uint16_t>(source.tones.size());
    const auto bits = static_cast<uint16_t>(8 * BytesOf(source.layout));
    WaveFormatExtensibleRecord record{};
    record.Format = {static_cast<uint16_t>(isFloat ? kWaveTagFloat : kWaveTagPcm),
                     channels,
                     static_cast<uint32_t>(source.rate),
                     0,
                     0,
                     bits,
                     0};
    // Six channels of 16 bits give 6 * 16 / 8 = 12 bytes a frame, and at 48000 Hz 576000 bytes a
    // second. The two fields were set to 0 above because they depend on the others.
    record.Format.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    record.Format.nAvgBytesPerSec = record.Format.nBlockAlign * record.Format.nSamplesPerSec;
    if (source.extensible) {
        record.Format.wFormatTag = kWaveTagExtensible;
        record.Format.cbSize = kWaveExtensibleExtraBytes;
        // All bits of the container count as valid, so no source here has padded samples.
        record.wValidBitsPerSample = bits;
        record.dwChannelMask = source.channelMask;
        record.SubFormat = StandardSubFormat(isFloat ? kWaveTagFloat : kWaveTagPcm);
    }
    std::memcpy(host.bytes, &record, sizeof record);
    return host;
}

// Irregular block sizes in frames, with an empty block in the middle.
std::vector<int> BlockPattern(int frames) {
    const int pattern[] = {1, 7, 4096, 333, 0, 10000, 2, 65536, 999};
    std::vector<int> blocks;
    for (int at = 0, i = 0; at < frames; ++i) {
        // The last block is cut to what is left: 44100 frames give 1, 7, 4096, 333, 0, 10000, 2
        // and then 29661 instead of 65536. The empty block leaves the position alone, but the
        // index still moves on, so the loop ends.
        const int size = std::min(pattern[i % std::size(pattern)], frames - at);
        blocks.push_back(size);
        at += size;
    }
    return blocks;
}

// When BeginConversion fails, the stream stays empty and handedBackChannels stays 0.
struct Outcome {
    int begin = 0;
    std::vector<uint8_t> stream;
    bool formatPointerMoved = false;
    uint16_t handedBackChannels = 0;
};

// The pcm must hold whole frames of frameBytes each, because the block pattern is counted in
// frames.
Outcome Encode(PluginLibrary& plugin, const Source& source, const std::string& target,
               const std::vector<uint8_t>& pcm, int frameBytes) {
    Outcome outcome;
    const EncCreateRecord create{0, 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = MakeFormat(source);
    const std::u16string path(target.begin(), target.end());
    EncBeginRecord begin{0, path.c_str(), source.settings, &format};
    outcome.begin = plugin.BeginConversion(encoder, &begin);
    // BeginConversion may put another pointer into the record; the test expects that for memory
    // targets and not for files.
    outcome.formatPointerMoved = begin.format != &format;
    const bool memory = target == "[memory]";
    if (outcome.begin == 1) {
        size_t at = 0;
        for (int frames : BlockPattern(static_cast<int>(pcm.size() / frameBytes))) {
            EncBlockRecord block{};
            // An empty block goes in with a null pointer as well as a zero count.
            block.data = frames > 0 ? const_cast<uint8_t*>(pcm.data() + at) : nullptr;
            block.byteCount = static_cast<uint32_t>(frames * frameBytes);
            // Must come before the call: afterwards byteCount is read as the size of the MP3 data
            // handed back, no longer that of the PCM given.
            at += block.byteCount;
            EXPECT_EQ(plugin.EncodeBlock(encoder, &block), 1);
            if (memory && block.data != nullptr)
                outcome.stream.insert(outcome.stream.end(), block.data,
                                      block.data + block.byteCount);
            outcome.handedBackChannels = block.channels;
        }
        // The end is signalled by a block without any PCM, and in memory mode it can still hand
        // back the rest of the stream.
        EncBlockRecord last{};
        last.lastBlock = 1;
        EXPECT_EQ(plugin.EncodeBlock(encoder, &last), 1);
        if (memory && last.data != nullptr)
            outcome.stream.insert(outcome.stream.end(), last.data, last.data + last.byteCount);
    }
    int32_t result = 0;
    EXPECT_EQ(plugin.EndConversion(encoder, 0, &result), 1);
    EXPECT_EQ(result, 1);
    plugin.Destroy(encoder);
    // The file is read only after EndConversion and Destroy, when the encoder is done with it.
    if (!memory && outcome.begin == 1) outcome.stream = ReadWholeFile(target);
    return outcome;
}

class Conversion : public ::testing::TestWithParam<std::tuple<Source, bool>> {
  protected:
    PluginLibrary plugin_;
};

TEST_P(Conversion, DecodesToTheExpectedRateChannelsLengthAndContent) {
    const auto& [source, memory] = GetParam();
    const int frames = source.rate;  // one second
    const std::vector<uint8_t> pcm = MakeTones(source.layout, source.rate, frames, source.tones);
    const int frameBytes = BytesOf(source.layout) * static_cast<int>(source.tones.size());
    // The source's name keeps the files of different rows apart.
    const std::string target =
        memory ? "[memory]" : ::testing::TempDir() + "conversion_" + source.name + ".mp3";
    const Outcome outcome = Encode(plugin_, source, target, pcm, frameBytes);
    ASSERT_EQ(outcome.begin, 1);
    EXPECT_EQ(outcome.formatPointerMoved, memory);
    if (memory) {
        EXPECT_EQ(outcome.handedBackChannels, source.expectedChannels);
    }
    const DecodedAudio audio = DecodeMp3(outcome.stream);
    ASSERT_TRUE(audio.ok) << outcome.stream.size() << " bytes";
    EXPECT_EQ(audio.rate, source.expectedRate);
    // Fatal on a mismatch, because the loop below indexes present and absent by the decoded
    // channel count.
    ASSERT_EQ(audio.channels, source.expectedChannels);
    // Resampling changes the frame count but not the duration: 22050 frames at 22050 Hz are
    // expected as 44100 frames at 44100 Hz.
    const double expectedFrames = static_cast<double>(frames) * source.expectedRate / source.rate;
    // LAME's start-up delay and the padding of its last frame.
    EXPECT_GE(static_cast<double>(audio.Frames()), expectedFrames - 1152);
    // With 44100 frames expected, 42948 to 47556 are accepted.
    EXPECT_LE(static_cast<double>(audio.Frames()), expectedFrames + 3 * 1152);
    for (int c = 0; c < audio.channels; ++c) {
        for (double tone : source.present[c]) {
            // The two limits leave a gap on purpose: a level of 0.03 fails both as a present and
            // as an absent tone.
            EXPECT_GT(ToneLevel(audio.samples, audio.channels, c, audio.rate, tone), 0.05)
                << "channel " << c << " tone " << tone;
        }
        for (double tone : source.absent[c]) {
            EXPECT_LT(ToneLevel(audio.samples, audio.channels, c, audio.rate, tone), 0.01)
                << "channel " << c << " tone " << tone;
        }
    }
}

// In the surround row 500 and 1100 belong to the left output, 700 and 1300 to the right, and 900
// to both; the silent channel has no tone to look for. In the last row 320 kbit/s forces a higher
// rate, since Layer III at 22050 Hz ends at 160 kbit/s.
const Source kSources[] = {
    {"pcm16_stereo_44100",
     Layout::Int16,
     44100,
     {440, 1000},
     false,
     0,
     u"-V 2",
     44100,
     2,
     {{440}, {1000}},
     {{1000}, {440}}},
    {"pcm24_48000",
     Layout::Int24,
     48000,
     {440, 1000},
     false,
     0,
     u"-V 4",
     48000,
     2,
     {{440}, {1000}},
     {{1000}, {440}}},
    {"float32",
     Layout::Float32,
     44100,
     {440, 1000},
     false,
     0,
     u"",
     44100,
     2,
     {{440}, {1000}},
     {{1000}, {440}}},
    {"float64_mono", Layout::Float64, 44100, {440}, false, 0, u"-V 2", 44100, 1, {{440}}, {{}}},
    {"pcm8_mono_11025",
     Layout::Unsigned8,
     11025,
     {440},
     false,
     0,
     u"-V 2",
     11025,
     1,
     {{440}},
     {{}}},
    {"surround51_48000",
     Layout::Int16,
     48000,
     {500, 700, 900, 0, 1100, 1300},
     true,
     0x3F,
     u"-V 2",
     48000,
     2,
     {{500, 900, 1100}, {700, 900, 1300}},
     {{700, 1300}, {500, 1100}}},
    {"forced_mono",
     Layout::Int16,
     44100,
     {440, 1000},
     false,
     0,
     u"-V 2 -channels=\"mono\"",
     44100,
     1,
     {{440, 1000}},
     {{}}},
    {"forced_stereo",
     Layout::Int16,
     44100,
     {440},
     false,
     0,
     u"-V 2 -channels=\"stereo\"",
     44100,
     2,
     {{440}, {440}},
     {{}, {}}},
    {"forced_rate",
     Layout::Int16,
     44100,
     {440, 1000},
     false,
     0,
     u"-V 2 -freq=\"32000\"",
     32000,
     2,
     {{440}, {1000}},
     {{1000}, {440}}},
    {"bitrate_moves_rate",
     Layout::Int16,
     22050,
     {440, 1000},
     false,
     0,
     u"-b 320",
     44100,
     2,
     {{440}, {1000}},
     {{1000}, {440}}},
};

// Gives names such as forced_rate_memory. GoogleTest accepts only letters, digits and underscores
// here and needs each name to be unique, which holds for the source names too.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Source, bool>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) ? "_memory" : "_file");
}

// Ten sources times two targets make twenty tests.
INSTANTIATE_TEST_SUITE_P(Sources, Conversion,
                         ::testing::Combine(::testing::ValuesIn(kSources), ::testing::Bool()),
                         CaseName);

}  // namespace
