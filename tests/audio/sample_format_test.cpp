/*
 * Pins down when ConvertSampleFormat passes a block through, rewrites it in place, gives it new
 * storage or refuses it. Tests fill a source clAudioBuffer from normalised doubles or literal
 * bytes, convert into an empty destination, and check the result through clSampleAccessor or as
 * raw bytes. A destination may share the source's memory, so the source has to outlive it.
 */
#include "audio/sample_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/sample_accessor.h"

namespace {

// Byte rate and block align are passed as 0 because Set works them out for PCM and float: 2
// channels of 16 bits give a block align of 4.
clWaveFormat Format(std::uint16_t tag, std::uint16_t bits, std::uint16_t channels = 2) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{tag, channels, 44100, 0, 0, bits, 0});
    return format;
}

// An owning block whose samples are written through the normalised path.
clAudioBuffer Block(const clWaveFormat& format, const std::vector<double>& samples) {
    clAudioBuffer block;
    const std::size_t bytes = samples.size() * SampleBytes(SampleKindOf(format));
    // With no data to copy, this call only provides the storage, which the writer fills. The
    // accessor learns its sample kind from the block, so it is made after Assign.
    block.Assign(static_cast<void*>(nullptr), static_cast<std::uint32_t>(bytes), format, false);
    const clSampleAccessor writer(block);
    for (std::size_t i = 0; i < samples.size(); ++i) writer.WriteNormalized(i, samples[i]);
    return block;
}

std::vector<std::int32_t> Int32Samples(clAudioBuffer& buffer) {
    const clSampleAccessor reader(buffer);
    std::vector<std::int32_t> samples(buffer.Valid() / SampleBytes(reader.Kind()));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = reader.ReadInt32(i);
    return samples;
}

TEST(ConvertSampleFormat, UnchangedBlockIsBorrowed) {
    clAudioBuffer source = Block(Format(1, 16), {0.25, -0.25});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 16, false));
    EXPECT_TRUE(destination.IsBorrowed());
    EXPECT_EQ(destination.Data(), source.Data());
    EXPECT_EQ(destination.Valid(), 4u);
}

// Tag 6 is not converted here, yet asking for the width it already has succeeds. The last check
// shows that the codes were not rewritten.
TEST(ConvertSampleFormat, CompressedBlockOfTheSameWidthTravelsUnchanged) {
    std::vector<std::uint8_t> alaw = {0xD5, 0x55, 0x2A, 0xAA};
    clAudioBuffer source;
    source.Assign(static_cast<void*>(alaw.data()), 4, Format(6, 8), true);
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 8, false));
    EXPECT_EQ(destination.Data(), alaw.data());
    EXPECT_EQ(destination.Format().EffectiveTag(), 6);
    EXPECT_EQ(alaw, (std::vector<std::uint8_t>{0xD5, 0x55, 0x2A, 0xAA}));
}

// Narrower output fits over its own input: 6 doubles take 48 bytes, 6 integers 24, so the source's
// samples are overwritten. Values scale by 2^31, 0.5 giving 1073741824, while 1.0 and 1.5 lie past
// the top and stop at 2147483647.
TEST(ConvertSampleFormat, DoubleToInt32RunsInPlaceAndHalvesTheBytes) {
    clAudioBuffer source = Block(Format(3, 64), {1.0, -1.0, 0.5, -0.5, 0.0, 1.5});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 32, false));
    EXPECT_EQ(destination.Data(), source.Data());
    EXPECT_EQ(destination.Valid(), source.Valid() / 2);
    EXPECT_EQ(destination.Format().EffectiveTag(), 1);
    EXPECT_EQ(destination.Format().Record().nBlockAlign, 8);
    // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    EXPECT_EQ(Int32Samples(destination),
              (std::vector<std::int32_t>{2147483647, -2147483647 - 1, 1073741824, -1073741824, 0,
                                         2147483647}));
}

// Equal width alone must not count as unchanged: float and integer samples both take 4 bytes but
// encode values differently.
TEST(ConvertSampleFormat, SameWidthOtherTypeIsConverted) {
    clAudioBuffer source = Block(Format(3, 32), {0.5, -1.0});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 32, false));
    EXPECT_EQ(destination.Format().EffectiveTag(), 1);
    EXPECT_EQ(Int32Samples(destination), (std::vector<std::int32_t>{1073741824, -2147483647 - 1}));
}

// The 4 source bytes become 6, so the output cannot be written over the input. Each value is
// multiplied by 256 and stored low byte first.
TEST(ConvertSampleFormat, WideningGetsItsOwnStorage) {
    clAudioBuffer source = Block(Format(1, 16), {-1.0 / 32768, 32767.0 / 32768});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 24, false));
    EXPECT_FALSE(destination.IsBorrowed());
    EXPECT_NE(destination.Data(), source.Data());
    ASSERT_EQ(destination.Valid(), 6u);
    const std::uint8_t expected[] = {0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x7F};  // -256, 32767 * 256
    EXPECT_EQ(std::memcmp(destination.Data(), expected, 6), 0);
}

// Dropping the low byte rounds down, not towards zero: 511 becomes 1, and -1 stays -1. ReadInt32
// then shows 16-bit values multiplied by 65536.
TEST(ConvertSampleFormat, NarrowingTruncates) {
    clAudioBuffer source;
    std::uint8_t bytes[] = {0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF};  // 511 and -1
    source.Assign(bytes, sizeof bytes, Format(1, 24, 1));
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 16, false));
    EXPECT_EQ(Int32Samples(destination), (std::vector<std::int32_t>{1 * 65536, -1 * 65536}));
}

// 8-bit samples are unsigned with their zero at 128, so that offset comes off before scaling: (255
// - 128) * 256 = 32512.
TEST(ConvertSampleFormat, UInt8SilenceStaysSilence) {
    clAudioBuffer source;
    std::uint8_t bytes[] = {128, 0, 255, 128};
    source.Assign(bytes, sizeof bytes, Format(1, 8));
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 16, false));
    const std::int16_t expected[] = {0, -32768, 32512, 0};
    EXPECT_EQ(std::memcmp(destination.Data(), expected, sizeof expected), 0);
}

TEST(ConvertSampleFormat, IntegerToFloat) {
    clAudioBuffer source = Block(Format(1, 16), {0.5, -1.0});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 32, true));
    EXPECT_EQ(destination.Format().EffectiveTag(), 3);
    const clSampleAccessor reader(destination);
    EXPECT_EQ(reader.ReadNormalized(0), 0.5);
    EXPECT_EQ(reader.ReadNormalized(1), -1.0);
}

// An extensible record keeps its sample type in the sub-format, so that goes from 3 to 1 while the
// outer tag stays, and the valid bits follow the new width.
TEST(ConvertSampleFormat, ExtensibleFloatBecomesExtensiblePcm) {
    WaveFormatExtensibleRecord record{};
    record.Format = WaveFormatRecord{kWaveTagExtensible, 2, 48000, 0, 0, 32, 22};
    record.wValidBitsPerSample = 32;
    record.SubFormat = StandardSubFormat(3);
    clWaveFormat format;
    format.Set(record);
    clAudioBuffer source = Block(format, {0.5, 0.25});
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, 16, false));
    EXPECT_EQ(destination.Format().Record().wFormatTag, kWaveTagExtensible);
    EXPECT_EQ(destination.Format().EffectiveTag(), 1);
    EXPECT_EQ(destination.Format().Extensible()->wValidBitsPerSample, 16);
    EXPECT_EQ(destination.Valid(), 4u);
}

struct RefusedCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t sourceBits;
    std::uint16_t bits;
    bool toFloat;
};

class ConvertSampleFormatRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ConvertSampleFormatRefuses, AndLeavesTheDestinationAlone) {
    const RefusedCase& c = GetParam();
    std::vector<std::uint8_t> bytes(64, 0x11);
    clAudioBuffer source;
    source.Assign(bytes.data(), 64, Format(c.tag, c.sourceBits));
    clAudioBuffer destination;
    EXPECT_FALSE(ConvertSampleFormat(destination, source, c.bits, c.toFloat));
    // The destination started empty, so 0 valid bytes show that the refusal assigned nothing to
    // it.
    EXPECT_EQ(destination.Valid(), 0u);
}

// A request is refused when source or target has no sample layout, as with 20-bit or 64-bit
// integers and 16-bit floats, or when a compressed source would change width.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertSampleFormatRefuses,
                         testing::Values(RefusedCase{"TwentyBits", 1, 16, 20, false},
                                         RefusedCase{"CompressedWidthChange", 6, 8, 16, false},
                                         RefusedCase{"IntegerTo64", 1, 32, 64, false},
                                         RefusedCase{"SixteenBitFloat", 1, 16, 16, true},
                                         RefusedCase{"SourceWithoutLayout", 1, 20, 16, false}),
                         [](const auto& info) { return info.param.name; });

struct ShapeCase {
    const char* name;
    std::uint16_t channels;
    std::uint32_t validBytes;
    std::uint16_t bits;
    std::uint32_t convertedBytes;
};

class ConvertSampleFormatShapes : public testing::TestWithParam<ShapeCase> {};

// Partial frames are dropped, and nothing is read or written beyond the valid bytes.
TEST_P(ConvertSampleFormatShapes, OnlyWholeFramesAreConverted) {
    const ShapeCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.validBytes, 0x40);
    clAudioBuffer source;
    source.Assign(bytes.data(), c.validBytes, Format(1, 16, c.channels));
    clAudioBuffer destination;
    ASSERT_TRUE(ConvertSampleFormat(destination, source, c.bits, false));
    EXPECT_EQ(destination.Valid(), c.convertedBytes);
}

// A 16-bit stereo frame takes 4 bytes, so 7 bytes hold one frame: 2 samples, which make 6 bytes at
// 24 bits or 2 at 8 bits. Less than a frame, no bytes and no channels still succeed, with an empty
// result.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertSampleFormatShapes,
                         testing::Values(ShapeCase{"OddBytesWidening", 2, 7, 24, 6},
                                         ShapeCase{"OddBytesNarrowing", 2, 7, 8, 2},
                                         ShapeCase{"ZeroFrames", 2, 3, 32, 0},
                                         ShapeCase{"Empty", 2, 0, 24, 0},
                                         ShapeCase{"NoChannels", 0, 8, 24, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
