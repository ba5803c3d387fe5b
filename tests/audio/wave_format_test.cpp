/*
 * Checks that clWaveFormat keeps a wave format record and the extra bytes behind it consistent
 * while it is loaded, edited, flattened, copied and described. Plain and ExtensibleBytes build the
 * input, Holding loads it, and the tests then read the fields back. Loading derives block align
 * and byte rate for PCM and float, and Set also raises zeros to 1, which the later setters do not.
 * The extra bytes belong to the value, so RecordBytes is 18 plus cbSize.
 */
#include "audio/wave_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Does not have the form StandardSubFormat builds, so it resolves to no plain tag.
constexpr WaveGuid kUnknownGuid = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Takes bits before rate and block align before byte rate, unlike the record's own order. cbSize
// is 0; tests that need another value set it afterwards.
WaveFormatRecord Plain(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                       std::uint32_t rate, std::uint16_t blockAlign = 0,
                       std::uint32_t bytesPerSecond = 0) {
    return WaveFormatRecord{tag, channels, rate, bytesPerSecond, blockAlign, bits, 0};
}

// An extensible record with trailingBytes bytes 0xA0, 0xA1 ... after the extensible part.
std::vector<std::uint8_t> ExtensibleBytes(const WaveGuid& subFormat, std::uint16_t channels,
                                          std::uint16_t bits, std::uint32_t rate,
                                          std::uint16_t trailingBytes = 0) {
    WaveFormatExtensibleRecord record{};
    record.Format = Plain(kWaveTagExtensible, channels, bits, rate);
    // The count covers the 22 extensible bytes and the trailing ones. Those lie past the end of
    // the struct, which is why the result is a byte vector for SetFromBytes and not a record for
    // Set.
    record.Format.cbSize = static_cast<std::uint16_t>(kWaveExtensibleExtraBytes + trailingBytes);
    record.wValidBitsPerSample = bits;
    record.dwChannelMask = 0x3F;
    record.SubFormat = subFormat;
    std::vector<std::uint8_t> bytes(sizeof record + trailingBytes);
    std::memcpy(bytes.data(), &record, sizeof record);
    for (std::uint16_t i = 0; i < trailingBytes; ++i) bytes[sizeof record + i] = 0xA0 + i;
    return bytes;
}

clWaveFormat Holding(const std::vector<std::uint8_t>& bytes) {
    clWaveFormat format;
    // A fatal assertion cannot be used in a function that returns a value, so a refusal is
    // reported here and the test goes on.
    EXPECT_TRUE(format.SetFromBytes(bytes.data(), bytes.size()));
    return format;
}

clWaveFormat Holding(const WaveFormatRecord& record) {
    clWaveFormat format;
    format.Set(record);
    return format;
}

// Cuts each wide character down to a char, which keeps the text intact only while it is ASCII.
std::string Narrow(const WideString& text) {
    return std::string(text.View().begin(), text.View().end());
}

TEST(WaveFormat, DefaultHoldsAllZeroRecord) {
    const clWaveFormat format;
    const WaveFormatRecord zero{};
    EXPECT_EQ(std::memcmp(&format.Record(), &zero, sizeof zero), 0);
    EXPECT_EQ(format.RecordBytes(), 18u);
}

struct SetCase {
    const char* name;
    WaveFormatRecord in;
    std::uint16_t blockAlign;
    std::uint32_t bytesPerSecond;
};

class WaveFormatSet : public testing::TestWithParam<SetCase> {};

TEST_P(WaveFormatSet, DerivedFieldsFollowTheTag) {
    const SetCase& c = GetParam();
    const clWaveFormat format = Holding(c.in);
    EXPECT_EQ(format.Record().nBlockAlign, c.blockAlign);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, c.bytesPerSecond);
}

// PCM and float ignore the given values: 6 channels * 32 bits / 8 = 24, times 96000 = 2304000.
// Other tags keep theirs, with 0 raised to 1, and tag 0xFFFE without its extra bytes counts among
// them. With no bits both products are 0 and each becomes 1, so the byte rate is not taken from
// the raised block align. In the last row 65535 * 65535 / 8 = 0x1FFFC000 is cut to 16 bits,
// 0xC000, and the byte rate is computed from that cut value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFormatSet,
    testing::Values(SetCase{"PcmZerosRecomputed", Plain(1, 2, 16, 44100), 4, 176400},
                    SetCase{"PcmWrongValuesIgnored", Plain(1, 2, 16, 48000, 7, 9), 4, 192000},
                    SetCase{"FloatRecomputed", Plain(3, 6, 32, 96000, 1, 1), 24, 2304000},
                    SetCase{"CompressedKept", Plain(2, 2, 4, 22050, 1024, 22311), 1024, 22311},
                    SetCase{"CompressedZerosBecomeOne", Plain(2, 1, 4, 8000, 0, 0), 1, 1},
                    SetCase{"ShortExtensibleIsCompressedLike", Plain(0xFFFE, 2, 16, 8000, 0, 0), 1,
                            1},
                    SetCase{"PcmWithNoBitsBecomesOne", Plain(1, 2, 0, 8000, 0, 0), 1, 1},
                    SetCase{"HugeFieldsWrapLikeTheirWidths", Plain(1, 65535, 65535, 8000), 0xC000,
                            0xC000 * 8000}),
    [](const auto& info) { return info.param.name; });

struct TagCase {
    const char* name;
    WaveGuid subFormat;
    std::uint16_t effectiveTag;
};

class WaveFormatSubFormat : public testing::TestWithParam<TagCase> {};

TEST_P(WaveFormatSubFormat, ResolvesToPlainTag) {
    const clWaveFormat format = Holding(ExtensibleBytes(GetParam().subFormat, 2, 16, 8000));
    EXPECT_TRUE(format.IsExtensible());
    EXPECT_EQ(format.EffectiveTag(), GetParam().effectiveTag);
}

// Only a fixed set of sub-formats resolves. StandardSubFormat(0x55) has the standard form but is
// not in that set, so like an unknown GUID it leaves the tag at 0xFFFE.
INSTANTIATE_TEST_SUITE_P(Table, WaveFormatSubFormat,
                         testing::Values(TagCase{"Pcm", StandardSubFormat(1), 1},
                                         TagCase{"Float", StandardSubFormat(3), 3},
                                         TagCase{"ALaw", StandardSubFormat(6), 6},
                                         TagCase{"MuLaw", StandardSubFormat(7), 7},
                                         TagCase{"Adpcm", StandardSubFormat(2), 2},
                                         TagCase{"Mpeg", StandardSubFormat(0x50), 0x50},
                                         TagCase{"OtherStandardForm", StandardSubFormat(0x55),
                                                 0xFFFE},
                                         TagCase{"Unknown", kUnknownGuid, 0xFFFE}),
                         [](const auto& info) { return info.param.name; });

// One byte short of 22, the extensible part does not count as present, whatever the tag says:
// Extensible() is null and the sub-format is not consulted. The vector still holds 40 bytes while
// the record claims 39, so surplus input is accepted.
TEST(WaveFormat, ExtensibleNeedsTwentyTwoExtraBytes) {
    std::vector<std::uint8_t> bytes = ExtensibleBytes(StandardSubFormat(3), 2, 32, 8000);
    reinterpret_cast<WaveFormatRecord*>(bytes.data())->cbSize = 21;
    const clWaveFormat format = Holding(bytes);
    EXPECT_FALSE(format.IsExtensible());
    EXPECT_EQ(format.Extensible(), nullptr);
    EXPECT_EQ(format.EffectiveTag(), 0xFFFE);
    EXPECT_EQ(format.RecordBytes(), 18u + 21u);
}

// The mask describes the old set of channels, so a new count makes it invalid and it goes to 0.
// Setting the same count again must not lose it.
TEST(WaveFormat, SetChannelsClearsMaskOnlyWhenTheCountChanges) {
    clWaveFormat format = Holding(ExtensibleBytes(StandardSubFormat(1), 6, 16, 48000));
    format.SetChannels(6);
    EXPECT_EQ(format.Extensible()->dwChannelMask, 0x3Fu);
    format.SetChannels(2);
    EXPECT_EQ(format.Extensible()->dwChannelMask, 0u);
    EXPECT_EQ(format.Record().nChannels, 2);
    EXPECT_EQ(format.Record().nBlockAlign, 4);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 192000u);
}

// Set leaves this tag's block align at 1, but a setter computes it from the fields for this tag
// too: 1 channel * 16 bits / 8 = 2, times 8000 = 16000.
TEST(WaveFormat, ShortExtensibleTagOnlyRecomputes) {
    clWaveFormat format = Holding(Plain(0xFFFE, 2, 16, 8000, 0, 0));
    format.SetChannels(1);
    EXPECT_EQ(format.Record().wFormatTag, 0xFFFE);
    EXPECT_EQ(format.Record().cbSize, 0);
    EXPECT_EQ(format.Record().nBlockAlign, 2);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 16000u);
    EXPECT_EQ(Narrow(format.Describe()).find("Sub-Format"), std::string::npos);
}

// For PCM the valid bits follow the container width. With an unknown sub-format they stay at 24
// even though the container shrinks to 16.
TEST(WaveFormat, SetBitsMovesValidBitsOnlyForPcmAndFloat) {
    clWaveFormat pcm = Holding(ExtensibleBytes(StandardSubFormat(1), 2, 24, 44100));
    pcm.SetBits(16);
    EXPECT_EQ(pcm.Record().wBitsPerSample, 16);
    EXPECT_EQ(pcm.Extensible()->wValidBitsPerSample, 16);
    EXPECT_EQ(pcm.Record().nBlockAlign, 4);

    clWaveFormat unknown = Holding(ExtensibleBytes(kUnknownGuid, 2, 24, 44100));
    unknown.SetBits(16);
    EXPECT_EQ(unknown.Record().wBitsPerSample, 16);
    EXPECT_EQ(unknown.Extensible()->wValidBitsPerSample, 24);
}

// 20 valid bits in a 24-bit container is a legal pair, and asking for the width already set must
// not flatten it to 24.
TEST(WaveFormat, SetBitsToTheSameWidthKeepsValidBits) {
    std::vector<std::uint8_t> bytes = ExtensibleBytes(StandardSubFormat(1), 2, 24, 44100);
    reinterpret_cast<WaveFormatExtensibleRecord*>(bytes.data())->wValidBitsPerSample = 20;
    clWaveFormat format = Holding(bytes);
    format.SetBits(24);
    EXPECT_EQ(format.Extensible()->wValidBitsPerSample, 20);
}

// A setter may leave zeros where Set would store 1. That does no lasting harm, as the next setter
// starts from channels, bits and rate again: 2 * 8 / 8 = 2, times 11025 = 22050.
TEST(WaveFormat, SettersRecomputeWithoutZeroFixUp) {
    clWaveFormat format = Holding(Plain(1, 2, 16, 8000));
    format.SetBits(0);
    EXPECT_EQ(format.Record().nBlockAlign, 0);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 0u);
    format.SetBits(8);
    format.SetRate(11025);
    EXPECT_EQ(format.Record().nBlockAlign, 2);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 22050u);
}

// A plain record changes its own tag; an extensible one changes its sub-format and keeps 0xFFFE
// outside.
TEST(WaveFormat, SetSampleTypeKeepsTheExtensibleTag) {
    clWaveFormat plain = Holding(Plain(1, 2, 32, 8000));
    plain.SetSampleType(clWaveFormat::SampleType::Float);
    EXPECT_EQ(plain.Record().wFormatTag, 3);

    clWaveFormat extensible = Holding(ExtensibleBytes(StandardSubFormat(3), 2, 32, 8000));
    extensible.SetSampleType(clWaveFormat::SampleType::Pcm);
    EXPECT_EQ(extensible.Record().wFormatTag, 0xFFFE);
    EXPECT_EQ(extensible.EffectiveTag(), 1);
}

TEST(WaveFormat, ToPlainDropsTheExtensiblePart) {
    clWaveFormat format = Holding(ExtensibleBytes(StandardSubFormat(1), 2, 16, 44100));
    ASSERT_TRUE(format.ToPlain());
    EXPECT_EQ(format.Record().wFormatTag, 1);
    EXPECT_EQ(format.Record().cbSize, 0);
    EXPECT_EQ(format.RecordBytes(), 18u);
    EXPECT_EQ(format.Record().nBlockAlign, 4);
}

// cbSize falls from 30 to 8, and the trailing bytes move down 22 places to sit directly behind the
// 18-byte record, where the pointer below looks for them.
TEST(WaveFormat, ToPlainCarriesTrailingBytes) {
    clWaveFormat format = Holding(ExtensibleBytes(StandardSubFormat(6), 1, 8, 8000, 8));
    ASSERT_TRUE(format.ToPlain());
    EXPECT_EQ(format.Record().wFormatTag, 6);
    ASSERT_EQ(format.Record().cbSize, 8);
    const auto* extra = reinterpret_cast<const std::uint8_t*>(&format.Record() + 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(extra[i], 0xA0 + i) << i;
}

// False covers two cases: a sub-format without a plain tag, and a format that is plain already.
// The first is left extensible as it was.
TEST(WaveFormat, ToPlainRefusesWhatItCannotName) {
    clWaveFormat unknown = Holding(ExtensibleBytes(kUnknownGuid, 2, 16, 8000));
    EXPECT_FALSE(unknown.ToPlain());
    EXPECT_TRUE(unknown.IsExtensible());
    clWaveFormat plain = Holding(Plain(1, 2, 16, 8000));
    EXPECT_FALSE(plain.ToPlain());
}

// Record() refers to the format's own storage, so Set gets its own destination as input and has to
// leave it alone.
TEST(WaveFormat, SetWithItsOwnRecordChangesNothing) {
    clWaveFormat format = Holding(Plain(1, 2, 16, 8000));
    format.SetBits(0);  // block align 0, which Set would raise to 1
    format.Set(format.Record());
    EXPECT_EQ(format.Record().nBlockAlign, 0);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 0u);
}

// Changing the copy must not reach the original, which keeps 6 channels and its mask. Assignment
// also has to resize: first to 18 + 22 + 4 trailing bytes, then back to 18 for a default format.
TEST(WaveFormat, CopiesAreDeepAndExact) {
    clWaveFormat original = Holding(ExtensibleBytes(StandardSubFormat(1), 6, 16, 48000, 4));
    original.SetBits(0);
    clWaveFormat copy = original;
    EXPECT_EQ(copy.Record().nBlockAlign, 0);  // copying is not Set: no fix-up
    copy.SetChannels(2);
    EXPECT_NE(&copy.Record(), &original.Record());
    EXPECT_EQ(original.Record().nChannels, 6);
    EXPECT_EQ(original.Extensible()->dwChannelMask, 0x3Fu);
    original = copy;
    EXPECT_EQ(original.Record().nChannels, 2);
    EXPECT_EQ(original.RecordBytes(), 18u + 26u);
    original = clWaveFormat();
    EXPECT_EQ(original.RecordBytes(), 18u);
}

// The record claims 44 bytes, so 43 are too few; 17 do not even hold the fixed 18; and null is
// refused whatever length comes with it. None of these calls alters the format.
TEST(WaveFormat, SetFromBytesRefusesARecordLongerThanItsBytes) {
    const std::vector<std::uint8_t> bytes = ExtensibleBytes(StandardSubFormat(1), 2, 16, 8000, 4);
    clWaveFormat format;
    EXPECT_FALSE(format.SetFromBytes(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(format.SetFromBytes(bytes.data(), 17));
    EXPECT_FALSE(format.SetFromBytes(nullptr, 100));
    EXPECT_EQ(format.Record().wFormatTag, 0);
}

TEST(WaveFormat, SetReadsNoExtraBytesBeyondTheRecordObject) {
    // Each record sits in front of bytes that are not its own; Set must not take them in.
    struct PlainInFront {
        WaveFormatRecord record;
        std::uint8_t after[8];
    } plain{Plain(1, 2, 16, 8000), {1, 2, 3, 4, 5, 6, 7, 8}};
    plain.record.cbSize = 4;
    struct ExtensibleInFront {
        WaveFormatExtensibleRecord record;
        std::uint8_t after[8];
    } extensible{};
    extensible.record.Format = Plain(kWaveTagExtensible, 2, 16, 8000);
    extensible.record.SubFormat = StandardSubFormat(1);

    clWaveFormat format = Holding(Plain(3, 1, 32, 44100));
    EXPECT_FALSE(format.Set(plain.record));
    // 30 is 22 plus the 8 bytes of after, so taking the count at its word would copy exactly the
    // neighbour's bytes. Set refuses, and the format keeps the float record it held.
    extensible.record.Format.cbSize = 30;
    EXPECT_FALSE(format.Set(extensible.record));
    EXPECT_EQ(format.Record().wFormatTag, 3);
    EXPECT_EQ(format.RecordBytes(), 18u);

    extensible.record.Format.cbSize = kWaveExtensibleExtraBytes;
    EXPECT_TRUE(format.Set(extensible.record));
    EXPECT_EQ(format.EffectiveTag(), 1);
    EXPECT_EQ(format.RecordBytes(), 40u);
    plain.record.cbSize = 0;
    EXPECT_TRUE(format.Set(plain.record));
    EXPECT_EQ(format.RecordBytes(), 18u);
}

// A new width needs a layout for the sample type, 64 bits existing for float but not for PCM. The
// current width is accepted for any tag tested here, with or without a layout.
TEST(WaveFormat, WidthChangesThatHaveASampleLayout) {
    struct Case {
        const char* what;
        clWaveFormat from;
        std::uint16_t bits;
        bool possible;
    } cases[] = {
        {"PCM to each integer width", Holding(Plain(1, 2, 16, 8000)), 24, true},
        {"PCM to 8 bits", Holding(Plain(1, 2, 32, 8000)), 8, true},
        {"PCM to 20 bits", Holding(Plain(1, 2, 16, 8000)), 20, false},
        {"PCM to 64 bits", Holding(Plain(1, 2, 32, 8000)), 64, false},
        {"float to 64 bits", Holding(Plain(3, 2, 32, 8000)), 64, true},
        {"extensible float to 64 bits",
         Holding(ExtensibleBytes(StandardSubFormat(3), 2, 32, 8000)), 64, true},
        {"A-law to another width", Holding(Plain(6, 1, 8, 8000)), 16, false},
        {"any width kept, even one without a layout", Holding(Plain(1, 2, 20, 8000)), 20, true},
        {"compressed width kept", Holding(Plain(2, 1, 4, 8000)), 4, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from.CanChangeWidthTo(c.bits), c.possible) << c.what;
}

TEST(WaveFormat, DescribePlain) {
    EXPECT_EQ(Narrow(Holding(Plain(1, 2, 16, 44100)).Describe()),
              "Format Tag: 1  Channels: 2  Bits per Sample: 16  Samples Per Second: 44100"
              "  Bytes Per Second: 176400  Block Align: 4  CB Size: 0");
}

// Both rates exceed 2147483647, so formatting them as signed numbers would print negative values.
TEST(WaveFormat, DescribeShowsUnsignedFieldsAsTheyAre) {
    EXPECT_EQ(Narrow(Holding(Plain(2, 1, 4, 3000000000u, 36, 4000000000u)).Describe()),
              "Format Tag: 2  Channels: 1  Bits per Sample: 4  Samples Per Second: 3000000000"
              "  Bytes Per Second: 4000000000  Block Align: 36  CB Size: 0");
}

// 65534 is 0xFFFE in decimal: the outer tag is printed as stored, and the resolved type appears
// only at the end.
TEST(WaveFormat, DescribeExtensible) {
    EXPECT_EQ(Narrow(Holding(ExtensibleBytes(StandardSubFormat(3), 2, 32, 8000)).Describe()),
              "Format Tag: 65534  Channels: 2  Bits per Sample: 32  Samples Per Second: 8000"
              "  Bytes Per Second: 64000  Block Align: 8  CB Size: 22  Extensible Sub-Format: 3");
}

}  // namespace
