/*
 * Checks a conversion stage that passes audio through, turns PCM into float itself or sends it
 * through a codec stream. The tests open a stage from a source and a target format, or let the
 * first Process do it, then feed blocks and look at the output, its format and the count of queued
 * bytes. Bytes that do not fill a source block stay queued between calls, so several tests depend
 * on the order of their Process calls. The failing pairs at the end check what state a refused
 * Open leaves behind.
 */
#include "audio/acm_stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/sample_accessor.h"

namespace {

// Derives the two dependent fields from the others: 2 channels of 16 bits give a block align of 4
// and, at 8000 Hz, 32000 bytes per second.
clWaveFormat Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                    std::uint16_t bits) {
    clWaveFormat format;
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.Set(WaveFormatRecord{tag, channels, rate, blockAlign * rate, blockAlign, bits, 0});
    return format;
}

clWaveFormat ExtensiblePcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    WaveFormatExtensibleRecord record{};
    record.Format = Format(kWaveTagExtensible, channels, rate, bits).Record();
    // The extension behind the plain header takes 22 bytes: 2 for the valid bits, 4 for the
    // channel mask and 16 for the subformat GUID.
    record.Format.cbSize = 22;
    record.wValidBitsPerSample = bits;
    record.SubFormat = StandardSubFormat(1);
    clWaveFormat format;
    format.Set(record);
    return format;
}

// A block in its own heap storage, so that a stage still referring to it after the call shows.
std::unique_ptr<clAudioBuffer> Block(const std::vector<std::uint8_t>& bytes,
                                     const clWaveFormat& format) {
    return std::make_unique<clAudioBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                           format);
}

std::vector<std::int16_t> Int16s(const clAudioBuffer& buffer) {
    std::vector<std::int16_t> samples(buffer.Valid() / 2);
    std::memcpy(samples.data(), buffer.Data(), samples.size() * 2);
    return samples;
}

// A G.711 stream to 16-bit PCM of the same layout, opened before each test.
template <std::uint16_t Tag, std::uint16_t Channels>
class G711Stage : public testing::Test {
  protected:
    void SetUp() override {
        // Fatal assertions here make the framework skip the test body, so the tests below can
        // count on an open stream.
        ASSERT_TRUE(stage.Open(g711, pcm));
        ASSERT_TRUE(stage.HasStream());
    }

    clAcmStage stage;
    const clWaveFormat g711 = Format(Tag, Channels, 8000, 8);
    const clWaveFormat pcm = Format(1, Channels, 8000, 16);
};

using MonoALaw = G711Stage<6, 1>;
// 2-byte source blocks, so a single byte cannot be converted alone.
using StereoMuLaw = G711Stage<7, 2>;

// The 24-bit source against a 16-bit target shows that a difference in width alone opens no
// stream. The output is the caller's block itself, not a copy, so that block has to live as long
// as the output is read.
TEST(AcmStage, EqualTagsAndRatesPassThrough) {
    clAcmStage stage;
    const clWaveFormat pcm = Format(1, 2, 44100, 16);
    ASSERT_TRUE(stage.Open(Format(1, 2, 44100, 24), pcm));
    EXPECT_FALSE(stage.HasStream());
    auto block = Block({1, 2, 3, 4}, pcm);
    ASSERT_TRUE(stage.Process(*block, pcm, false));
    EXPECT_EQ(stage.Output().Data(), block->Data());
    EXPECT_EQ(stage.Output().Valid(), 4u);
}

TEST(AcmStage, PcmToFloatNeedsNoStream) {
    clAcmStage stage;
    const clWaveFormat pcm = Format(1, 1, 48000, 16);
    const clWaveFormat single = Format(3, 1, 48000, 32);
    ASSERT_TRUE(stage.Open(pcm, single));
    EXPECT_FALSE(stage.HasStream());
    EXPECT_TRUE(stage.ConvertsPcmToFloat());
    // Full scale is 32768, so 16384 reads as 0.5 and -32768 as exactly -1. Two 4-byte floats make
    // the 8 valid bytes expected below.
    const std::int16_t samples[] = {16384, -32768};
    clAudioBuffer block(samples, sizeof samples, pcm);
    ASSERT_TRUE(stage.Process(block, single, true));
    EXPECT_FALSE(stage.Output().IsBorrowed());
    EXPECT_EQ(stage.Output().Format().EffectiveTag(), 3);
    ASSERT_EQ(stage.Output().Valid(), 8u);
    const clSampleAccessor reader(stage.Output());
    EXPECT_EQ(reader.ReadNormalized(0), 0.5);
    EXPECT_EQ(reader.ReadNormalized(1), -1.0);
}

TEST_F(MonoALaw, DecodesThroughTheStream) {
    EXPECT_FALSE(stage.NarrowsTo16Bits());
    auto block = Block({0xD5, 0x55, 0xAA, 0x2A}, g711);
    ASSERT_TRUE(stage.Process(*block, pcm, false));
    // Codes that differ in their top bit alone decode to the same size with opposite signs, so
    // both the smallest and the largest steps are covered.
    EXPECT_EQ(Int16s(stage.Output()), (std::vector<std::int16_t>{8, -8, 32256, -32256}));
    EXPECT_EQ(stage.Output().Format().Record().wBitsPerSample, 16);
    EXPECT_EQ(stage.Queued(), 0u);
}

TEST(AcmStage, OpensLazilyAndMakesExtensibleFormatsPlain) {
    clAcmStage stage;
    const clWaveFormat mulaw = Format(7, 2, 8000, 8);
    const clWaveFormat target = ExtensiblePcm(2, 8000, 8);
    auto block = Block({0xFF, 0x80, 0x00, 0x7F}, mulaw);
    // There is no Open before this call: Process has to open the stream from the block's format
    // and the target it is given.
    ASSERT_TRUE(stage.Process(*block, target, false));
    EXPECT_TRUE(stage.HasStream());
    EXPECT_FALSE(stage.TargetFormat().IsExtensible());
    EXPECT_EQ(stage.Output().Format().EffectiveTag(), 1);
    // 8-bit output: the high byte of 0, 32124, -32124 and 0, made unsigned.
    const std::vector<std::uint8_t> expected = {128, 253, 2, 128};
    EXPECT_EQ(std::vector<std::uint8_t>(stage.Output().Data(), stage.Output().Data() + 4),
              expected);
}

// An odd byte waits for the next call, in order, and the block it came from may be gone by then.
TEST_F(StereoMuLaw, RemainderWaitsForTheNextBlock) {
    // Three bytes hold one whole 2-byte block; the third, 0x00, is the left sample of a frame
    // still to be completed.
    auto first = Block({0xFF, 0x80, 0x00}, g711);
    ASSERT_TRUE(stage.Process(*first, pcm, false));
    EXPECT_EQ(Int16s(stage.Output()), (std::vector<std::int16_t>{0, 32124}));
    EXPECT_EQ(stage.Queued(), 1u);
    // Frees the first block, so the queued byte has to be the stage's own copy.
    first.reset();

    auto second = Block({0x7F}, g711);
    ASSERT_TRUE(stage.Process(*second, pcm, false));
    // The queued 0x00 comes first and gives -32124 on the left, then the new 0x7F gives 0 on the
    // right; swapped values would mean the order was lost.
    EXPECT_EQ(Int16s(stage.Output()), (std::vector<std::int16_t>{-32124, 0}));
    EXPECT_EQ(stage.Queued(), 0u);
}

// An incomplete block at the end of the stream is no error: the call succeeds with no bytes, yet
// the output still carries the target format.
TEST_F(StereoMuLaw, FinalCallWithoutAWholeBlockConvertsNothing) {
    auto block = Block({0xFF}, g711);
    ASSERT_TRUE(stage.Process(*block, pcm, true));
    EXPECT_EQ(stage.Output().Valid(), 0u);
    EXPECT_EQ(stage.Output().Format().Record().wBitsPerSample, 16);
    EXPECT_EQ(stage.Queued(), 0u);  // dropped after the final call
}

TEST_F(StereoMuLaw, ResetClosesTheStream) {
    auto block = Block({0xFF, 0xFF, 0xFF}, g711);
    ASSERT_TRUE(stage.Process(*block, pcm, false));
    // Makes sure there is a leftover byte, without which the empty queue after Reset would prove
    // nothing.
    ASSERT_EQ(stage.Queued(), 1u);
    stage.Reset();
    EXPECT_FALSE(stage.HasStream());
    EXPECT_EQ(stage.Queued(), 0u);
    // Reset is checked for the stream and the queue, Release for giving up the output's storage.
    stage.Release();
    EXPECT_EQ(stage.Output().Capacity(), 0u);
}

TEST_F(MonoALaw, EmptyBlockGivesEmptyOutput) {
    clAudioBuffer empty(nullptr, 0, g711);
    ASSERT_TRUE(stage.Process(empty, pcm, false));
    EXPECT_EQ(stage.Output().Valid(), 0u);
}

// A block whose format claims no bits leaves the queue without a block alignment: it counts as 1.
TEST_F(MonoALaw, BlockAlignZeroCountsAsOne) {
    // The stream was opened with the proper format in SetUp; the block alone claims zero bits, and
    // all three bytes must still be decoded.
    clWaveFormat noBits = g711;
    noBits.SetBits(0);
    ASSERT_EQ(noBits.Record().nBlockAlign, 0);
    auto block = Block({0xD5, 0x55, 0xD5}, noBits);
    ASSERT_TRUE(stage.Process(*block, pcm, false));
    EXPECT_EQ(Int16s(stage.Output()), (std::vector<std::int16_t>{8, -8, 8}));
    EXPECT_EQ(stage.Queued(), 0u);
}

TEST(AcmStage, WideSourceIsNarrowedBeforeTheOpen) {
    clAcmStage stage;
    // The open fails, but the narrowed source stays readable: 24 bits become 16, and the block
    // align is recomputed as 2 * 16 / 8 = 4.
    EXPECT_FALSE(stage.Open(Format(1, 2, 44100, 24), Format(6, 2, 44100, 8)));
    EXPECT_TRUE(stage.NarrowsTo16Bits());
    EXPECT_EQ(stage.SourceFormat().Record().wBitsPerSample, 16);
    EXPECT_EQ(stage.SourceFormat().Record().nBlockAlign, 4);
    EXPECT_FALSE(stage.HasStream());
}

TEST(AcmStage, SecondAttemptUsesSixteenBits) {
    clAcmStage stage;
    // The codec takes 8-bit A-law only, so both attempts fail; the second one narrowed.
    EXPECT_FALSE(stage.Open(Format(6, 1, 8000, 12), Format(1, 1, 8000, 16)));
    EXPECT_TRUE(stage.NarrowsTo16Bits());
    EXPECT_EQ(stage.SourceFormat().Record().wBitsPerSample, 16);
}

struct RefusedCase {
    const char* name;
    clWaveFormat source;
    clWaveFormat target;
};

TEST(AcmStage, PairsWithoutACodecFail) {
    clWaveFormat badBlockAlign;
    badBlockAlign.Set(WaveFormatRecord{6, 2, 8000, 0, 0, 8, 0});  // block align becomes 1
    const RefusedCase cases[] = {
        {"RateChange", Format(1, 2, 44100, 16), Format(1, 2, 48000, 16)},
        {"FloatToPcm", Format(3, 2, 44100, 32), Format(1, 2, 44100, 32)},
        {"ALawToFloat", Format(6, 1, 8000, 8), Format(3, 1, 8000, 32)},
        {"StereoALawWithMonoBlocks", badBlockAlign, Format(1, 2, 8000, 16)},
        {"NoChannels", Format(7, 0, 8000, 8), Format(1, 0, 8000, 16)},
    };
    for (const RefusedCase& c : cases) {
        clAcmStage stage;
        EXPECT_FALSE(stage.Open(c.source, c.target)) << c.name;
        // The vector is a temporary that dies with this statement, which works because this
        // constructor copies the bytes.
        clAudioBuffer block(std::vector<std::uint8_t>(8, 0xD5).data(), 8, c.source);
        // Process gets a chance to open the pair as well and has to refuse it without queuing the
        // block's bytes.
        EXPECT_FALSE(stage.Process(block, c.target, false)) << c.name;
        EXPECT_EQ(stage.Queued(), 0u) << c.name;
    }
}

}  // namespace
