/*
 * Takes clAudioConverter through its calls in the order they need: Configure with an input and an
 * output format, Process for a block, then Output for the result. The tests settle which format
 * pairs are accepted, when the output still lies in the block's own bytes, and which sample values
 * and lengths come out of float conversion, rate conversion and decoding. No converter is shared
 * between tests or between table rows, so a failure can't spread from one to the next.
 */
#include "audio/audio_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/g711.h"

namespace {

// Derives the block alignment with an integer division, so 16-bit stereo gives 4 bytes per frame
// and, at 44100 Hz, 176400 bytes per second. 20-bit stereo gives 5, and the 4-bit mono row below
// gives 0.
clWaveFormat Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    clWaveFormat format;
    WaveFormatRecord record{tag, channels, rate, 0, 0, bits, 0};
    record.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    record.nAvgBytesPerSec = record.nBlockAlign * rate;
    format.Set(record);
    return format;
}

// Leaves block alignment and byte rate at zero, which is enough for a test that looks only at
// format tags. Mask 3 names the front left and front right speakers.
clWaveFormat Extensible(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormatExtensibleRecord record{};
    record.Format = {kWaveTagExtensible, channels, rate, 0, 0, bits, kWaveExtensibleExtraBytes};
    record.wValidBitsPerSample = bits;
    record.dwChannelMask = 3;
    record.SubFormat = StandardSubFormat(subTag);
    clWaveFormat format;
    format.Set(record);
    return format;
}

// Only the verdict of Configure is checked. The 20-bit rows show the distinction to keep: such
// samples may pass through untouched, but a pair that needs them resampled or produced is refused.
// 8005 to 48000 Hz reduces no further than 9600/1601, and that pair is refused as well.
TEST(AudioConverter, ConfigureTable) {
    struct Case {
        const char* what;
        clWaveFormat in, out;
        bool expected;
    } cases[] = {
        {"identical", Format(1, 2, 44100, 16), Format(1, 2, 44100, 16), true},
        {"width change to 20 bits", Format(1, 2, 44100, 16), Format(1, 2, 44100, 20), false},
        {"float to 64-bit float", Format(3, 2, 44100, 32), Format(3, 2, 44100, 64), true},
        {"float to 32-bit integer", Format(3, 2, 44100, 32), Format(1, 2, 44100, 32), true},
        {"nine channels", Format(1, 9, 44100, 16), Format(1, 2, 44100, 16), false},
        {"eight channels to two", Format(1, 8, 44100, 16), Format(1, 2, 44100, 16), true},
        {"mono to stereo", Format(1, 1, 44100, 16), Format(1, 2, 44100, 16), true},
        {"no ratio for 8005 Hz", Format(1, 2, 8005, 16), Format(1, 2, 48000, 16), false},
        {"rate change", Format(1, 2, 44100, 16), Format(1, 2, 48000, 16), true},
        {"A-law decoded", Format(6, 1, 8000, 8), Format(1, 1, 8000, 16), true},
        {"A-law resampled", Format(6, 1, 8000, 8), Format(1, 1, 16000, 16), true},
        {"A-law remixed", Format(6, 2, 8000, 8), Format(1, 1, 8000, 16), true},
        {"ADPCM, no codec here", Format(2, 1, 8000, 4), Format(1, 1, 16000, 16), false},
        {"20 bits passed through", Format(1, 2, 44100, 20), Format(1, 2, 44100, 20), true},
        {"20 bits resampled", Format(1, 2, 44100, 20), Format(1, 2, 48000, 20), false},
        {"unknown codec", Format(0x55, 2, 44100, 0), Format(1, 2, 44100, 16), false},
    };
    for (const auto& c : cases) {
        clAudioConverter converter;
        EXPECT_EQ(converter.Configure(c.in, c.out, true), c.expected) << c.what;
    }
}

TEST(AudioConverter, IdenticalFormatsBorrowTheBlock) {
    const clWaveFormat format = Format(1, 2, 44100, 16);
    clAudioConverter converter;
    ASSERT_TRUE(converter.Configure(format, format, true));
    std::vector<int16_t> samples = {1, -1, 300, -300};
    clAudioBuffer block;
    // The last argument lends the vector's memory to the block. With a copy, the pointer
    // comparison below could not hold.
    block.Assign(samples.data(), 8, format, true);
    ASSERT_TRUE(converter.Process(block, format, false));
    EXPECT_EQ(converter.Output().Data(), reinterpret_cast<uint8_t*>(samples.data()));
    EXPECT_EQ(converter.Output().Valid(), 8u);
}

// A stage can write over its input only while the result needs no more room than the source.
// Down-mixing six 16-bit channels to two shrinks a frame from 12 bytes to 4, whereas widening
// stereo from 16 to 24 bits grows it from 4 to 6.
TEST(AudioConverter, OnlyStagesThatNeedNewStorageLeaveTheBlocksBytes) {
    struct Case {
        const char* what;
        clWaveFormat in, out;
        bool inBlock;
    } cases[] = {
        {"float to integer of its width", Format(3, 2, 44100, 32), Format(1, 2, 44100, 32), true},
        {"64-bit float narrowed", Format(3, 2, 44100, 64), Format(1, 2, 44100, 32), true},
        {"integer narrowed", Format(1, 2, 44100, 24), Format(1, 2, 44100, 16), true},
        {"down-mixed", Format(1, 6, 44100, 16), Format(1, 2, 44100, 16), true},
        {"widened", Format(1, 2, 44100, 16), Format(1, 2, 44100, 24), false},
        {"up-mixed", Format(1, 1, 44100, 16), Format(1, 2, 44100, 16), false},
        {"resampled", Format(1, 2, 44100, 16), Format(1, 2, 48000, 16), false},
    };
    for (const Case& c : cases) {
        clAudioConverter converter;
        ASSERT_TRUE(converter.Configure(c.in, c.out, true)) << c.what;
        // 48 is a multiple of every row's frame size (2, 4, 6, 8, 12 and 16 bytes), so no row ends
        // in a partial frame. The length also gives the resampled row 49152 frames, enough to
        // yield output before any final block.
        std::vector<uint8_t> bytes(48u * 4096, 0);
        clAudioBuffer block;
        block.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), c.in, true);
        ASSERT_TRUE(converter.Process(block, c.out, false)) << c.what;
        // An empty output would make the address comparison below meaningless.
        ASSERT_GT(converter.Output().Valid(), 0u) << c.what;
        EXPECT_EQ(converter.Output().Data() == bytes.data(), c.inBlock) << c.what;
    }
}

// The record must keep the extensible tag while the effective tag, resolved through the
// sub-format, changes from float to PCM.
TEST(AudioConverter, ExtensibleFloatBecomesExtensiblePcmInTheFirstStage) {
    const clWaveFormat target = clAudioConverter::SampleFormatTarget(
        Extensible(kWaveTagFloat, 2, 44100, 32), Extensible(kWaveTagPcm, 2, 44100, 32));
    EXPECT_TRUE(target.IsExtensible());
    EXPECT_EQ(target.Record().wFormatTag, kWaveTagExtensible);
    EXPECT_EQ(target.EffectiveTag(), kWaveTagPcm);
}

// Full scale is 2^31: 0.5 becomes 1073741824 and -1.0 lands exactly on INT32_MIN, while 2.0 is out
// of range and has to stop at INT32_MAX instead of wrapping.
TEST(AudioConverter, FloatBecomesClippedIntegersInPlace) {
    const clWaveFormat in = Format(3, 1, 44100, 32), out = Format(1, 1, 44100, 32);
    clAudioConverter converter;
    ASSERT_TRUE(converter.Configure(in, out, true));
    std::vector<float> samples = {0.0f, 0.5f, -1.0f, 2.0f};
    clAudioBuffer block;
    block.Assign(samples.data(), 16, in, false);
    ASSERT_TRUE(converter.Process(block, out, false));
    ASSERT_EQ(converter.Output().Valid(), 16u);
    int32_t converted[4];
    std::memcpy(converted, converter.Output().Data(), 16);
    EXPECT_EQ(converted[0], 0);
    EXPECT_EQ(converted[1], 1073741824);
    EXPECT_EQ(converted[2], INT32_MIN);
    EXPECT_EQ(converted[3], INT32_MAX);
}

TEST(AudioConverter, TheFinalEmptyBlockFlushesTheRateConverterToTheExactLength) {
    const clWaveFormat in = Format(1, 2, 44100, 16), out = Format(1, 2, 48000, 16);
    clAudioConverter converter;
    ASSERT_TRUE(converter.Configure(in, out, true));
    std::vector<int16_t> samples(2 * 1000, 1000);
    clAudioBuffer block;
    block.Assign(samples.data(), static_cast<uint32_t>(samples.size() * 2), in, false);
    ASSERT_TRUE(converter.Process(block, out, false));
    // Counted before the next Process call, because Output then describes the flushed remainder
    // instead.
    uint64_t bytes = converter.Output().Valid();
    clAudioBuffer empty;
    empty.Assign(static_cast<const void*>(nullptr), 0, in);
    ASSERT_TRUE(converter.Process(empty, out, true));
    bytes += converter.Output().Valid();
    EXPECT_GT(converter.Output().Valid(), 0u);
    // The division has to come before the factor 4: 48000000 / 44100 gives 1088 whole frames,
    // hence 4352 bytes. Multiplying by 4 first would give 4353, which is no whole number of
    // frames.
    EXPECT_EQ(bytes, 1000u * 48000 / 44100 * 4);
}

// Feeds each possible code byte once, so the whole decoding table is compared with ALawValue. One
// byte becomes one 16-bit sample, hence 512 bytes from 256.
TEST(AudioConverter, CompressedInputIsDecodedTo16Bits) {
    const clWaveFormat in = Format(6, 1, 8000, 8), out = Format(1, 1, 8000, 16);
    clAudioConverter converter;
    ASSERT_TRUE(converter.Configure(in, out, true));
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) codes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    clAudioBuffer block;
    block.Assign(codes.data(), 256, in, false);
    ASSERT_TRUE(converter.Process(block, out, true));
    ASSERT_EQ(converter.Output().Valid(), 512u);
    for (int i = 0; i < 256; ++i) {
        int16_t value;
        std::memcpy(&value, converter.Output().Data() + 2 * i, 2);
        ASSERT_EQ(value, ALawValue(i)) << i;
    }
}

}  // namespace
