/*
 * Checks clChannelMixer at two levels: the weighted terms it selects for a pair of channel counts,
 * and the samples Process writes with them. Select takes counts from 1 to 8 that differ; Terms
 * then lists the inputs of one output, with channels numbered from 1. Process takes a block and a
 * target count without a Select beforehand. Down-mixes are expected in the source's own memory,
 * up-mixes in new storage, and an equal count as a borrowed view of the source.
 */
#include "audio/channel_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/sample_accessor.h"

namespace {

constexpr double h = 0.7071067811865476;  // 1 / sqrt(2)
// About 0.6223. Two equal sides at this weight sum to 1.2445 times the sample, so a loud stereo
// signal mixed to mono can exceed full scale and has to be clipped.
constexpr double w = 0.44 * 1.4142135623730951;
constexpr double q = 0.44;

using Terms = std::vector<clMixTerm>;

struct MatrixCase {
    int inputs;
    int outputs;
    // Listed by rising input channel, because the test compares the terms position by position.
    std::vector<Terms> channels;  // expected terms of output channel 1, 2, ...
};

std::string Show(std::span<const clMixTerm> terms) {
    std::string text;
    // Gives text such as "0.707107 in1 0.440000 in3 ", which appears only in the message of a
    // failed check.
    for (const clMixTerm& t : terms)
        text += std::to_string(t.coefficient) + " in" + std::to_string(t.inputChannel) + " ";
    return text;
}

// The signs depend on the target as well as the source, so one row can't be derived from another.
// Channels 4 and 5 of a five-channel source are added for stereo but subtracted for mono, while
// channels 5 and 6 of a six-channel source are subtracted for both.
TEST(ChannelMixer, MatricesOfThePairsThatOccur) {
    const MatrixCase cases[] = {
        {1, 2, {{{1, 1.0}}, {{1, 1.0}}}},
        {3, 2, {{{1, h}, {3, q}}, {{2, h}, {3, q}}}},
        {4, 2, {{{1, h}, {3, q}}, {{2, h}, {4, q}}}},
        {5, 2, {{{1, h}, {3, q}, {4, q}}, {{2, h}, {3, q}, {5, q}}}},
        {6, 2, {{{1, h}, {3, q}, {4, q}, {5, -q}}, {{2, h}, {3, q}, {4, q}, {6, -q}}}},
        {7, 2, {{{1, h}, {3, q}, {4, q}, {5, -q}, {7, -q}}, {{2, h}, {3, q}, {4, q}, {6, -q}}}},
        {8,
         2,
         {{{1, h}, {3, q}, {4, q}, {5, -q}, {7, -q}}, {{2, h}, {3, q}, {4, q}, {6, -q}, {8, -q}}}},
        {2, 1, {{{1, w}, {2, w}}}},
        {3, 1, {{{1, w}, {2, w}, {3, q}}}},
        {4, 1, {{{1, w}, {2, w}, {3, -q}, {4, -q}}}},
        {5, 1, {{{1, w}, {2, w}, {3, q}, {4, -q}, {5, -q}}}},
        {6, 1, {{{1, w}, {2, w}, {3, q}, {4, q}, {5, -q}, {6, -q}}}},
        {7, 1, {{{1, w}, {2, w}, {3, q}, {4, q}, {5, -q}, {6, -q}, {7, -q}}}},
        {8, 1, {{{1, w}, {2, w}, {3, q}, {4, q}, {5, -q}, {6, -q}, {7, -q}, {8, -q}}}},
        // Up-mixes: stereo to 5.1 spreads the sides into centre and sub-woofer at 1/2 and feeds
        // each back channel from its own side only.
        {2,
         6,
         {{{1, 1.0}}, {{2, 1.0}}, {{1, 0.5}, {2, 0.5}}, {{1, 0.5}, {2, 0.5}}, {{1, h}}, {{2, h}}}},
        {1, 4, {{{1, 1.0}}, {{1, 1.0}}, {{1, 1.0}}, {{1, 1.0}}}},
        // Quadraphonic to 2.1: nothing reaches the sub-woofer by the rule, so it averages all.
        {4, 3, {{{1, h}, {3, q}}, {{2, h}, {4, q}}, {{1, q}, {2, q}, {3, q}, {4, q}}}},
        // 2.1 to Surround: the sub-woofer joins the fronts, which then share and drop to 1/sqrt(2).
        {3, 5, {{{1, h}, {3, q}}, {{2, h}, {3, q}}, {{1, q}, {2, q}, {3, q}}, {{1, h}}, {{2, h}}}},
    };
    // One mixer serves all rows, so each Select must fully replace the terms of the pair before
    // it.
    clChannelMixer mixer;
    for (const MatrixCase& c : cases) {
        mixer.Select(c.inputs, c.outputs);
        ASSERT_TRUE(mixer.HasPair());
        for (int o = 1; o <= c.outputs; ++o) {
            const auto terms = mixer.Terms(o);
            // Outputs count from 1 but the list of expectations from 0.
            const Terms& expected = c.channels[o - 1];
            SCOPED_TRACE(std::to_string(c.inputs) + " to " + std::to_string(c.outputs) +
                         ", output " + std::to_string(o) + ": " + Show(terms));
            ASSERT_EQ(terms.size(), expected.size());
            for (std::size_t t = 0; t < expected.size(); ++t) {
                EXPECT_EQ(terms[t].inputChannel, expected[t].inputChannel);
                // The tolerance only absorbs rounding in how the constants are computed; it is far
                // smaller than the gap between any two different weights used here.
                EXPECT_NEAR(terms[t].coefficient, expected[t].coefficient, 1e-10);
            }
        }
    }
}

// Every one of the 56 pairs feeds every output from at least one input, and no term repeats an
// input or refers to one the layout lacks.
TEST(ChannelMixer, EveryPairFeedsEveryOutput) {
    clChannelMixer mixer;
    // The other tests let Select provide the table; here it is built explicitly first, and
    // selecting must work just as well afterwards.
    mixer.BuildTable();
    int pairs = 0;
    for (int a = 1; a <= 8; ++a) {
        for (int b = 1; b <= 8; ++b) {
            // Equal counts have no matrix, which leaves 8 * 8 - 8 = 56 pairs.
            if (a == b) continue;
            mixer.Select(a, b);
            ASSERT_TRUE(mixer.HasPair());
            ++pairs;
            for (int o = 1; o <= b; ++o) {
                const auto terms = mixer.Terms(o);
                EXPECT_GE(terms.size(), 1u) << a << " to " << b << " output " << o;
                for (std::size_t t = 0; t < terms.size(); ++t) {
                    EXPECT_GE(terms[t].inputChannel, 1);
                    EXPECT_LE(terms[t].inputChannel, a);
                    if (t > 0) {
                        // Strictly rising channel numbers rule out a repeated input with a single
                        // comparison per term.
                        EXPECT_LT(terms[t - 1].inputChannel, terms[t].inputChannel);
                    }
                    EXPECT_NE(terms[t].coefficient, 0.0);
                }
            }
        }
    }
    EXPECT_EQ(pairs, 56);
}

TEST(ChannelMixer, CountsOutsideTheLayoutsLeaveNoPair) {
    clChannelMixer mixer;
    const int pairs[][2] = {{0, 2}, {9, 2}, {2, 0}, {2, 9}, {3, 3}};
    for (const auto& pair : pairs) {
        // A valid pair is chosen first, so the refused one must clear it. If the old pair
        // survived, HasPair would stay true and Terms(1) would still return the two stereo-to-mono
        // terms.
        mixer.Select(2, 1);
        mixer.Select(pair[0], pair[1]);
        EXPECT_FALSE(mixer.HasPair()) << pair[0] << " to " << pair[1];
        EXPECT_TRUE(mixer.Terms(1).empty());
    }
}

clWaveFormat Pcm16(std::uint16_t channels) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{1, channels, 44100, 0, 0, 16, 0});
    return format;
}

// The returned buffer outlives the sample lists that callers pass as temporaries, so it has to
// hold a copy of them.
clAudioBuffer Int16Block(std::uint16_t channels, const std::vector<std::int16_t>& samples) {
    return clAudioBuffer(samples.data(), static_cast<std::uint32_t>(samples.size() * 2),
                         Pcm16(channels));
}

// Halving the byte count drops an odd last byte, and memcpy avoids reading the bytes through a
// pointer of another type.
std::vector<std::int16_t> Int16Samples(const clAudioBuffer& buffer) {
    std::vector<std::int16_t> samples(buffer.Valid() / 2);
    std::memcpy(samples.data(), buffer.Data(), samples.size() * 2);
    return samples;
}

// What the mixer must produce for one output sample: the sum rounded half away from zero.
std::int16_t Expected(const std::vector<std::pair<double, int>>& terms) {
    double sum = 0;
    for (const auto& [coefficient, sample] : terms) sum += coefficient * (sample / 32768.0);
    const double scaled = std::round(sum * 32768.0);
    // Clamped while still a double, since converting an out-of-range value to a 16-bit integer is
    // undefined.
    return static_cast<std::int16_t>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
}

TEST(ChannelMixer, MonoToStereoDuplicatesExactly) {
    clChannelMixer mixer;
    clAudioBuffer source = Int16Block(1, {0, 1, -1, 32767, -32768, 1234});
    ASSERT_TRUE(mixer.Process(source, 2));
    // Six samples become twelve, so the result can't fit where the source lies.
    EXPECT_NE(mixer.Output().Data(), source.Data());
    EXPECT_EQ(mixer.Output().Format().Record().nChannels, 2);
    EXPECT_EQ(
        Int16Samples(mixer.Output()),
        (std::vector<std::int16_t>{0, 0, 1, 1, -1, -1, 32767, 32767, -32768, -32768, 1234, 1234}));
}

// Output frame k starts at byte 4k and input frame k at byte 12k, so writing in place never
// overtakes the frames still to be read. The first frame's left side is 707.1 + 1320 + 1760 - 2200
// = 1587.1, stored as 1587. In the second, 23169.8 + 14417.9 exceeds 32767 and clips.
TEST(ChannelMixer, FiveOneToStereoInPlace) {
    const std::vector<std::int16_t> frame1 = {1000, -2000, 3000, 4000, 5000, -6000};
    const std::vector<std::int16_t> frame2 = {32767, -32768, 0, 0, -32768, 32767};
    std::vector<std::int16_t> samples = frame1;
    samples.insert(samples.end(), frame2.begin(), frame2.end());
    clAudioBuffer source = Int16Block(6, samples);
    clChannelMixer mixer;
    ASSERT_TRUE(mixer.Process(source, 2));
    EXPECT_EQ(mixer.Output().Data(), source.Data());
    EXPECT_EQ(mixer.Output().Valid(), 8u);
    EXPECT_EQ(mixer.Output().Format().Record().nBlockAlign, 4);
    std::vector<std::int16_t> expected;
    for (const auto& f : {frame1, frame2}) {
        expected.push_back(Expected({{h, f[0]}, {q, f[2]}, {q, f[3]}, {-q, f[4]}}));
        expected.push_back(Expected({{h, f[1]}, {q, f[2]}, {q, f[3]}, {-q, f[5]}}));
    }
    EXPECT_EQ(Int16Samples(mixer.Output()), expected);
    EXPECT_EQ(expected[2], 32767);  // the second frame clips on both sides
    EXPECT_EQ(expected[3], -32768);
}

// The frame of 1 and -1 cancels to 0 because both sides carry the same weight. Two samples of
// 10000 give 20000 * 0.62225 = 12445.08, stored as 12445.
TEST(ChannelMixer, StereoToMonoClipsAndRoundsToNearest) {
    clAudioBuffer source =
        Int16Block(2, {32767, 32767, -32768, -32768, 1, 1, -1, -1, 1, 0, 1, -1, 10000, 10000});
    clChannelMixer mixer;
    ASSERT_TRUE(mixer.Process(source, 1));
    EXPECT_EQ(mixer.Output().Data(), source.Data());
    // 1.2445 of full scale clips; 2 w = 1.24 rounds to 1, w = 0.62 rounds up to 1 as well.
    EXPECT_EQ(Int16Samples(mixer.Output()),
              (std::vector<std::int16_t>{32767, -32768, 1, -1, 1, 0, 12445}));
}

// Stereo to 5.1 feeds centre and sub-woofer with half of each side: odd sums land exactly on
// half a step, which rounds away from zero.
TEST(ChannelMixer, HalfStepsRoundAwayFromZero) {
    clAudioBuffer source = Int16Block(2, {1, 0, -1, 0, 3, 0, -3, 0, 2, -3});
    clChannelMixer mixer;
    ASSERT_TRUE(mixer.Process(source, 6));
    const std::vector<std::int16_t> out = Int16Samples(mixer.Output());
    ASSERT_EQ(out.size(), 30u);
    // The halves are 0.5, -0.5, 1.5, -1.5 and (2 - 3) / 2 = -0.5. Rounding halves to even would
    // turn the first into 0, and always rounding them upwards would turn -0.5 into 0, so these
    // values tell the rules apart.
    const std::int16_t centres[] = {1, -1, 2, -2, -1};
    for (int frame = 0; frame < 5; ++frame) {
        // Within a six-channel frame, counted from 0, index 2 is the centre and index 3 the
        // sub-woofer.
        EXPECT_EQ(out[frame * 6 + 2], centres[frame]) << frame;
        EXPECT_EQ(out[frame * 6 + 3], centres[frame]) << frame;
    }
}

// Down here means towards zero: a sub-woofer sample of -1 gives -0.44 and must become 0, whereas a
// floor would make it -1.
TEST(ChannelMixer, SubWooferAloneRoundsDown) {
    clAudioBuffer source = Int16Block(3, {0, 0, 1, 0, 0, -1});
    clChannelMixer mixer;
    ASSERT_TRUE(mixer.Process(source, 1));
    EXPECT_EQ(Int16Samples(mixer.Output()), (std::vector<std::int16_t>{0, 0}));  // 0.44 of a step
}

TEST(ChannelMixer, ChannelMaskHasNoInfluence) {
    auto mixed = [](std::uint32_t mask) {
        WaveFormatExtensibleRecord record{};
        record.Format = WaveFormatRecord{kWaveTagExtensible, 6, 48000, 0, 0, 16, 22};
        record.wValidBitsPerSample = 16;
        record.dwChannelMask = mask;
        record.SubFormat = StandardSubFormat(1);
        clWaveFormat format;
        format.Set(record);
        const std::int16_t samples[] = {100, 200, 300, 400, 500, 600};
        clAudioBuffer source(samples, sizeof samples, format);
        clChannelMixer mixer;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return samples.
        EXPECT_TRUE(mixer.Process(source, 2));
        // The source's mask describes six speakers and would be wrong for two channels, so the
        // output must not carry it over.
        EXPECT_EQ(mixer.Output().Format().Extensible()->dwChannelMask, 0u);
        return Int16Samples(mixer.Output());
    };
    // Both masks name six speakers, one with the rear pair at the back and the other with it at
    // the sides. The mix goes by channel position alone.
    EXPECT_EQ(mixed(0x3F), mixed(0x60F));
    EXPECT_EQ(mixed(0), mixed(0x3F));
}

TEST(ChannelMixer, SameCountIsBorrowed) {
    clAudioBuffer source = Int16Block(2, {1, 2, 3, 4});
    clChannelMixer mixer;
    ASSERT_TRUE(mixer.Process(source, 2));
    // No samples are copied when the counts match, so the output is valid only as long as the
    // source block is.
    EXPECT_TRUE(mixer.Output().IsBorrowed());
    EXPECT_EQ(mixer.Output().Data(), source.Data());
}

struct BadCase {
    const char* name;
    std::uint16_t sourceChannels;
    std::uint16_t targetChannels;
    std::uint16_t bits;
    bool ok;
    // Compared only when Process is expected to succeed; the refused rows hold 0 as a filler.
    std::uint32_t outputBytes;
};

class ChannelMixerShapes : public testing::TestWithParam<BadCase> {};

// All rows share 13 bytes. As 16-bit stereo that is three whole frames and a spare byte, giving 3
// * 2 = 6 bytes in mono and 3 * 16 = 48 in eight channels. An eight-channel frame needs 16 bytes,
// so nothing comes out, yet that counts as success. The refused rows fail on a channel count
// outside 1 to 8 or on a sample width the mixer can't read.
TEST_P(ChannelMixerShapes, NeverOutsideTheBuffer) {
    const BadCase& c = GetParam();
    clWaveFormat format;
    format.Set(WaveFormatRecord{1, c.sourceChannels, 8000, 0, 0, c.bits, 0});
    const std::vector<std::uint8_t> bytes(13, 0x22);
    clAudioBuffer source(bytes.data(), 13, format);
    clChannelMixer mixer;
    EXPECT_EQ(mixer.Process(source, c.targetChannels), c.ok);
    if (c.ok) {
        EXPECT_EQ(mixer.Output().Valid(), c.outputBytes);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelMixerShapes,
                         testing::Values(BadCase{"PartialFramesDropped", 2, 1, 16, true, 6},
                                         BadCase{"PartialFramesUpMixed", 2, 8, 16, true, 48},
                                         BadCase{"NoWholeFrame", 8, 2, 16, true, 0},
                                         BadCase{"NoChannels", 0, 2, 16, false, 0},
                                         BadCase{"NineChannels", 9, 2, 8, false, 0},
                                         BadCase{"ToNoChannels", 2, 0, 16, false, 0},
                                         BadCase{"ToNineChannels", 2, 9, 16, false, 0},
                                         BadCase{"NoSampleLayout", 2, 1, 20, false, 0}),
                         [](const auto& info) { return info.param.name; });

// The table doesn't depend on the selected pair, so it survives a Reset and the next Select need
// not build it again.
TEST(ChannelMixer, ResetForgetsThePair) {
    clChannelMixer mixer;
    mixer.Select(6, 2);
    mixer.Reset();
    EXPECT_FALSE(mixer.HasPair());
    EXPECT_TRUE(mixer.HasTable());
}

}  // namespace
