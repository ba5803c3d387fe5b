/*
 * Checks how clSampleAccessor picks a sample layout from a wave format and reads and writes
 * samples through it. Two value scales are covered: an integer path, where samples of each width
 * are aligned to the top of 32 bits, and a normalized path, where full scale is 1.0. Tables of
 * cases pair raw bytes with expected values, and the write tests prefill their integer buffers
 * with 0xCC so that untouched bytes show. A format with no known layout must read as silence and
 * write nothing.
 */
#include "audio/sample_accessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

clWaveFormat Format(std::uint16_t tag, std::uint16_t bits, std::uint16_t channels = 1) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{tag, channels, 8000, 0, 0, bits, 0});
    return format;
}

// Copies the object representation, so the expected bytes follow the host's byte order.
std::vector<std::uint8_t> FloatBytes(float value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<std::uint8_t> DoubleBytes(double value) {
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

struct KindCase {
    std::uint16_t tag;
    std::uint16_t bits;
    SampleKind kind;
};

// Width alone doesn't decide the kind: 32 bits is Int32 under tag 1 but Float32 under tag 3, and a
// pair without a layout, such as 20 bits under tag 1, must give None.
TEST(SampleKind, ChosenFromTagAndWidth) {
    const KindCase cases[] = {
        {1, 8, SampleKind::UInt8},  {1, 16, SampleKind::Int16},   {1, 24, SampleKind::Int24},
        {1, 32, SampleKind::Int32}, {3, 32, SampleKind::Float32}, {3, 64, SampleKind::Float64},
        {6, 8, SampleKind::UInt8},  {1, 20, SampleKind::None},    {1, 64, SampleKind::None},
        {3, 16, SampleKind::None},  {1, 0, SampleKind::None},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(SampleKindOf(Format(c.tag, c.bits)), c.kind) << c.tag << "/" << c.bits;
    }
}

// The outer tag only says that the format is extensible, so the kind has to come from the
// subformat, built here from tag 3.
TEST(SampleKind, ExtensibleFloatIsFloat) {
    WaveFormatExtensibleRecord record{};
    record.Format = WaveFormatRecord{kWaveTagExtensible, 2, 8000, 0, 0, 32, 22};
    record.SubFormat = StandardSubFormat(3);
    clWaveFormat format;
    format.Set(record);
    EXPECT_EQ(SampleKindOf(format), SampleKind::Float32);
}

struct ReadCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t bits;
    std::vector<std::uint8_t> bytes;
    std::int32_t int32;
    double normalized;
};

class SampleRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SampleRead, BothPaths) {
    const ReadCase& c = GetParam();
    std::vector<std::uint8_t> bytes = c.bytes;
    const clSampleAccessor accessor(Format(c.tag, c.bits), bytes.data());
    EXPECT_EQ(accessor.ReadInt32(0), c.int32);
    EXPECT_DOUBLE_EQ(accessor.ReadNormalized(0), c.normalized);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SampleRead,
    testing::Values(
        ReadCase{"Int16Negative", 1, 16, {0xFF, 0xFF}, -65536, -1.0 / 32768},
        ReadCase{"Int16Max", 1, 16, {0xFF, 0x7F}, 32767 * 65536, 32767.0 / 32768},
        ReadCase{"Int24Min", 1, 24, {0x00, 0x00, 0x80}, -2147483647 - 1, -1.0},
        ReadCase{"Int24Small", 1, 24, {0x01, 0x02, 0x03}, 0x030201 * 256, 0x030201 / 8388608.0},
        ReadCase{"UInt8Silence", 1, 8, {128}, 0, 0.0},
        ReadCase{"UInt8Zero", 1, 8, {0}, -2147483647 - 1, -1.0},
        ReadCase{"UInt8Max", 1, 8, {255}, 127 * 16777216, 127.0 / 128},
        ReadCase{"Int32", 1, 32, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 0x12345678 / 2147483648.0},
        ReadCase{"FloatOne", 3, 32, FloatBytes(1.0f), 2147483647, 1.0},
        ReadCase{"FloatMinusOne", 3, 32, FloatBytes(-1.0f), -2147483647 - 1, -1.0},
        ReadCase{"FloatHalf", 3, 32, FloatBytes(0.5f), 1073741824, 0.5},
        ReadCase{"FloatOverload", 3, 32, FloatBytes(1.5f), 2147483647, 1.5},
        ReadCase{"FloatTruncatesTowardZero", 3, 32, FloatBytes(-1.75e-9f), -3,
                 static_cast<double>(-1.75e-9f)},
        ReadCase{"DoubleHuge", 3, 64, DoubleBytes(1e300), 2147483647, 1e300},
        ReadCase{"DoubleMinusInfinity", 3, 64,
                 DoubleBytes(-std::numeric_limits<double>::infinity()), -2147483647 - 1,
                 -std::numeric_limits<double>::infinity()},
        ReadCase{"NoLayoutIsSilence", 1, 20, {0x55, 0x55, 0x55}, 0, 0.0}),
    [](const auto& info) { return info.param.name; });

// Converting NaN to an integer is undefined in C++, and NaN fails ordinary range comparisons, so a
// clamp alone doesn't settle the result.
TEST(SampleRead, NotANumberReadsAsZeroOnTheIntegerPath) {
    std::vector<std::uint8_t> bytes = DoubleBytes(std::nan(""));
    EXPECT_EQ(clSampleAccessor(Format(3, 64), bytes.data()).ReadInt32(0), 0);
}

// The expected bytes also set the size of the buffer under test, so their count must match the
// width of the layout.
struct WriteCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t bits;
    std::int32_t value;
    std::vector<std::uint8_t> bytes;
};

class SampleWriteInt32 : public testing::TestWithParam<WriteCase> {};

TEST_P(SampleWriteInt32, TruncatesToTheLayout) {
    const WriteCase& c = GetParam();
    // One byte longer than the sample, to catch a write that runs past it.
    std::vector<std::uint8_t> bytes(c.bytes.size() + 1, 0xCC);
    clSampleAccessor(Format(c.tag, c.bits), bytes.data()).WriteInt32(0, c.value);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1), c.bytes);
    EXPECT_EQ(bytes.back(), 0xCC);  // nothing beyond the sample
}

// Low bits are cut, not rounded: 0x1234FFFF stores 0x1234 in 16 bits, low byte first, where
// rounding would store 0x1235. UInt8Silence keeps a top byte of 0, and the 128 offset makes it
// 0x80. The last case expects the 0xCC fill itself, which shows that nothing was written.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SampleWriteInt32,
    testing::Values(WriteCase{"Int16DropsLowBits", 1, 16, 0x1234FFFF, {0x34, 0x12}},
                    WriteCase{"Int16Negative", 1, 16, -1, {0xFF, 0xFF}},
                    WriteCase{"Int24", 1, 24, 0x123456FF, {0x56, 0x34, 0x12}},
                    WriteCase{"UInt8", 1, 8, -2147483647 - 1, {0x00}},
                    WriteCase{"UInt8Silence", 1, 8, 0x00FFFFFF, {0x80}},
                    WriteCase{"Int32", 1, 32, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
                    WriteCase{"Float32", 3, 32, 1073741824, FloatBytes(0.5f)},
                    WriteCase{"Float64", 3, 64, -2147483647 - 1, DoubleBytes(-1.0)},
                    WriteCase{"NoLayoutWritesNothing", 1, 20, 0x7FFFFFFF, {0xCC, 0xCC}}),
    [](const auto& info) { return info.param.name; });

struct NormalCase {
    std::uint16_t bits;
    double value;
    std::int32_t sample;  // as ReadInt32 would show it, shifted back to the layout's range
};

TEST(SampleWriteNormalized, RoundsHalvesAwayFromZeroAndClips) {
    const NormalCase cases[] = {
        {16, 0.99999, 32767},  {16, 1.2, 32767},        {16, -1.2, -32768},
        {16, 0.0, 0},          {16, 0.5 / 32768, 1},    {16, -0.5 / 32768, -1},
        {16, 0.49 / 32768, 0}, {16, -1.0, -32768},      {8, 0.0, 0},
        {8, 1.0, 127},         {8, -2.0, -128},         {24, 0.5 / 8388608, 1},
        {24, -1.0, -8388608},  {32, 1.0, 2147483647},   {32, -1.0, -2147483647 - 1},
        {16, std::nan(""), 0}, {16, -INFINITY, -32768},
    };
    for (const NormalCase& c : cases) {
        // Four bytes hold the widest layout in the table.
        std::vector<std::uint8_t> bytes(4, 0xCC);
        const clSampleAccessor accessor(Format(1, c.bits), bytes.data());
        accessor.WriteNormalized(0, c.value);
        // Undoes the alignment to the top of 32 bits: a 16-bit -32768 reads as -2147483648 and
        // shifts back by 16, keeping its sign. At 32 bits the shift is zero.
        EXPECT_EQ(accessor.ReadInt32(0) >> (32 - c.bits), c.sample) << c.bits << " " << c.value;
    }
}

// Both accessors share the same bytes, so the first value is checked before the second write
// replaces it. 1.5 and -3.25 are exact in binary, which allows exact comparison.
TEST(SampleWriteNormalized, FloatsAreStoredUnclamped) {
    std::vector<std::uint8_t> bytes(8);
    const clSampleAccessor single(Format(3, 32), bytes.data());
    single.WriteNormalized(0, 1.5);
    EXPECT_EQ(single.ReadNormalized(0), 1.5);
    const clSampleAccessor wide(Format(3, 64), bytes.data());
    wide.WriteNormalized(0, -3.25);
    EXPECT_EQ(wide.ReadNormalized(0), -3.25);
}

// Six 16-bit samples, 0 to 5, form two frames of three channels. The index counts samples across
// channels, not frames, so index 4 is the second channel of the second frame and reads as 4 *
// 65536.
TEST(SampleAccessor, InterleavedIndexing) {
    std::vector<std::uint8_t> bytes = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    clAudioBuffer buffer;
    buffer.Assign(static_cast<void*>(bytes.data()), 12, Format(1, 16, 3), true);
    const clSampleAccessor accessor(buffer);
    EXPECT_EQ(accessor.Channels(), 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(accessor.ReadInt32(i), i * 65536);
}

}  // namespace
