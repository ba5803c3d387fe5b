/*
 * Checks the decoding of A-law and mu-law sound to PCM through the platform's stream calls, using
 * format records built by Record. A conversion opens a stream, asks for the destination size,
 * prepares a header, converts and unprepares, in that order; Convert does everything after the
 * opening. The decoded samples are compared with ALawValue and MuLawValue, which are themselves
 * pinned to known codes. The remaining tests cover partial input, format pairs that must not open,
 * and the error code for each kind of misuse.
 */
#include "platform/acm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/wave_format.h"
#include "support/g711.h"

namespace {

using platform::AcmResult;
using platform::AcmStream;
using platform::AcmStreamHandle;
using platform::AcmStreamHeader;

// Derives the dependent fields so that a record is consistent: 2 channels of 16 bits at 44100 Hz
// give a block of 4 bytes and 176400 bytes per second. The division is integral, so one channel of
// 4 bits gives a block of 0.
WaveFormatRecord Record(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    return WaveFormatRecord{tag, channels, rate, blockAlign * rate, blockAlign, bits, 0};
}

// Uses EXPECT because gtest's ASSERT macros can only leave functions that return void. After a
// failed open the test goes on with whatever stream was left, so look at the first failure.
AcmStreamHandle Open(const WaveFormatRecord& source, const WaveFormatRecord& target) {
    AcmStream* stream = nullptr;
    EXPECT_EQ(platform::AcmStreamOpen(&stream, &source, &target, platform::kAcmOpenNonRealtime),
              platform::kAcmNoError);
    return AcmStreamHandle(stream);
}

// Converts source through a prepared header; returns the destination bytes produced.
std::vector<std::uint8_t> Convert(AcmStream* stream, const std::vector<std::uint8_t>& source,
                                  std::uint32_t flags, std::uint32_t* used = nullptr) {
    std::uint32_t size = 0;
    EXPECT_EQ(platform::AcmStreamSize(stream, static_cast<std::uint32_t>(source.size()), &size,
                                      platform::kAcmSizeSource),
              platform::kAcmNoError);
    std::vector<std::uint8_t> destination(size + 1);  // never written past size
    AcmStreamHeader header;
    header.pbSrc = source.data();
    header.cbSrcLength = static_cast<std::uint32_t>(source.size());
    header.pbDst = destination.data();
    // One less than the vector really holds, so the converter is never offered the spare byte.
    header.cbDstLength = size;
    EXPECT_EQ(platform::AcmStreamPrepareHeader(stream, &header, 0), platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamConvert(stream, &header, flags), platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamUnprepareHeader(stream, &header, 0), platform::kAcmNoError);
    EXPECT_LE(header.cbDstLengthUsed, size);
    // Both lengths are read after unpreparing, so that call must leave them in the header.
    if (used != nullptr) *used = header.cbSrcLengthUsed;
    destination.resize(header.cbDstLengthUsed);
    return destination;
}

// Each byte value sits at its own index, so the sample at position i of the output belongs to code
// i.
std::vector<std::uint8_t> AllCodes() {
    std::vector<std::uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<std::uint8_t>(i);
    return codes;
}

struct LawCase {
    const char* name;
    std::uint16_t tag;
    // Takes a code from 0 to 255 and returns the expected sample on the 16-bit scale, also for the
    // 8-bit test, which scales it down itself.
    int (*value)(int);
};

class G711 : public testing::TestWithParam<LawCase> {};

TEST_P(G711, EveryCodeDecodesTo16BitTableValue) {
    const LawCase& law = GetParam();
    AcmStreamHandle stream = Open(Record(law.tag, 1, 8000, 8), Record(1, 1, 8000, 16));
    const std::vector<std::uint8_t> pcm = Convert(
        stream.get(), AllCodes(), platform::kAcmConvertStart | platform::kAcmConvertBlockAlign);
    // Each of the 256 one-byte codes becomes one two-byte sample.
    ASSERT_EQ(pcm.size(), 512u);
    for (int code = 0; code < 256; ++code) {
        std::int16_t sample;
        // Copied instead of cast, since the byte vector is not an array of 16-bit objects. The
        // sample is read in the host's byte order.
        std::memcpy(&sample, &pcm[code * 2], 2);
        EXPECT_EQ(sample, law.value(code)) << "code " << code;
    }
}

TEST_P(G711, EveryCodeDecodesTo8BitPcm) {
    const LawCase& law = GetParam();
    AcmStreamHandle stream = Open(Record(law.tag, 1, 8000, 8), Record(1, 1, 8000, 8));
    const std::vector<std::uint8_t> pcm =
        Convert(stream.get(), AllCodes(), platform::kAcmConvertEnd);
    ASSERT_EQ(pcm.size(), 256u);
    for (int code = 0; code < 256; ++code) {
        // 8-bit PCM is unsigned with silence at 128, so the expected value is the sample's high
        // byte moved up by 128. For example, 32256 gives 126 + 128 = 254 and -32256 gives 2. The
        // shift rounds downwards: -8 becomes -1 and so 127, not 128.
        EXPECT_EQ(pcm[code], (law.value(code) >> 8) + 128) << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, G711,
                         testing::Values(LawCase{"ALaw", 6, ALawValue},
                                         LawCase{"MuLaw", 7, MuLawValue}),
                         [](const auto& info) { return info.param.name; });

// Anchors from the standard, so that the reference formulas above are checked as well.
TEST(G711, KnownCodes) {
    // The top bit of a code is its sign, so the codes come in pairs that differ by 0x80. A-law has
    // no zero, its smallest values being 8 and -8, while mu-law has two codes for zero.
    EXPECT_EQ(ALawValue(0xD5), 8);
    EXPECT_EQ(ALawValue(0x55), -8);
    EXPECT_EQ(ALawValue(0xAA), 32256);
    EXPECT_EQ(ALawValue(0x2A), -32256);
    EXPECT_EQ(MuLawValue(0xFF), 0);
    EXPECT_EQ(MuLawValue(0x7F), 0);
    EXPECT_EQ(MuLawValue(0x80), 32124);
    EXPECT_EQ(MuLawValue(0x00), -32124);
}

TEST(AcmStream, BlockAlignUsesWholeFramesOnly) {
    // A stereo frame is two codes here, so five bytes hold two whole frames and an odd 0x10. Four
    // bytes are used and become four samples of two bytes.
    AcmStreamHandle stream = Open(Record(7, 2, 8000, 8), Record(1, 2, 8000, 16));
    std::uint32_t used = 0;
    const auto pcm = Convert(stream.get(), {0xFF, 0x80, 0x00, 0x7F, 0x10},
                             platform::kAcmConvertBlockAlign, &used);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(pcm.size(), 8u);
}

TEST(AcmStream, ShortDestinationLimitsTheSourceUsed) {
    AcmStreamHandle stream = Open(Record(6, 1, 8000, 8), Record(1, 1, 8000, 16));
    const std::vector<std::uint8_t> source(10, 0xD5);
    // The seventh byte is a guard: the header offers only six. At two bytes per sample these take
    // 3 of the 10 codes, and the guard must still be 0xEE afterwards.
    std::vector<std::uint8_t> destination(7, 0xEE);
    AcmStreamHeader header;
    header.pbSrc = source.data();
    header.cbSrcLength = 10;
    header.pbDst = destination.data();
    header.cbDstLength = 6;
    ASSERT_EQ(platform::AcmStreamPrepareHeader(stream.get(), &header, 0), platform::kAcmNoError);
    ASSERT_EQ(platform::AcmStreamConvert(stream.get(), &header, 0), platform::kAcmNoError);
    EXPECT_EQ(header.cbSrcLengthUsed, 3u);
    EXPECT_EQ(header.cbDstLengthUsed, 6u);
    EXPECT_EQ(destination[6], 0xEE);
}

struct RefusedCase {
    const char* name;
    WaveFormatRecord source;
    WaveFormatRecord target;
};

class AcmStreamRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(AcmStreamRefuses, ToOpen) {
    // An arbitrary non-null value that is never dereferenced; it shows that a refused open sets
    // the pointer to null instead of leaving it as it was.
    AcmStream* stream = reinterpret_cast<AcmStream*>(1);
    EXPECT_EQ(platform::AcmStreamOpen(&stream, &GetParam().source, &GetParam().target,
                                      platform::kAcmOpenNonRealtime),
              platform::kAcmNotPossible);
    EXPECT_EQ(stream, nullptr);
}

// Works on its own copy, to put a block size into a record that Record would never compute.
WaveFormatRecord WithBlockAlign(WaveFormatRecord record, std::uint16_t blockAlign) {
    record.nBlockAlign = blockAlign;
    return record;
}

// What does open, as the tests above show, is a law of 8 bits to PCM of 8 or 16 bits at the same
// rate and channel count. MuLawNoChannels has 0 channels on both sides, so comparing the counts
// does not catch it. MuLawBadBlockAlign has a block of 1 where two 8-bit channels need 2.
INSTANTIATE_TEST_SUITE_P(
    Pairs, AcmStreamRefuses,
    testing::Values(
        RefusedCase{"PcmToPcm", Record(1, 2, 44100, 16), Record(1, 2, 48000, 16)},
        RefusedCase{"PcmToALaw", Record(1, 1, 8000, 16), Record(6, 1, 8000, 8)},
        RefusedCase{"ALawTo24Bits", Record(6, 1, 8000, 8), Record(1, 1, 8000, 24)},
        RefusedCase{"ALawToFloat", Record(6, 1, 8000, 8), Record(3, 1, 8000, 32)},
        RefusedCase{"ALawSixteenBits", Record(6, 1, 8000, 16), Record(1, 1, 8000, 16)},
        RefusedCase{"MuLawRateChange", Record(7, 1, 8000, 8), Record(1, 1, 16000, 16)},
        RefusedCase{"MuLawChannelChange", Record(7, 2, 8000, 8), Record(1, 1, 8000, 16)},
        RefusedCase{"MuLawNoChannels", Record(7, 0, 8000, 8), Record(1, 0, 8000, 16)},
        RefusedCase{"MuLawBadBlockAlign", WithBlockAlign(Record(7, 2, 8000, 8), 1),
                    Record(1, 2, 8000, 16)},
        RefusedCase{"ExtensibleTarget", Record(7, 1, 8000, 8), Record(0xFFFE, 1, 8000, 16)},
        RefusedCase{"Adpcm", Record(2, 1, 8000, 4), Record(1, 1, 8000, 16)}),
    [](const auto& info) { return info.param.name; });

TEST(AcmStream, ContractErrors) {
    const WaveFormatRecord source = Record(6, 1, 8000, 8);
    const WaveFormatRecord target = Record(1, 1, 8000, 16);
    AcmStream* raw = nullptr;
    EXPECT_EQ(platform::AcmStreamOpen(nullptr, &source, &target, 0), platform::kAcmInvalidParam);
    EXPECT_EQ(platform::AcmStreamOpen(&raw, nullptr, &target, 0), platform::kAcmInvalidParam);
    EXPECT_EQ(platform::AcmStreamOpen(&raw, &source, &target, 0x100), platform::kAcmInvalidFlag);
    AcmStreamHandle stream = Open(source, target);

    std::uint32_t size = 0;
    EXPECT_EQ(platform::AcmStreamSize(stream.get(), 10, &size, 1), platform::kAcmInvalidFlag);
    EXPECT_EQ(platform::AcmStreamSize(stream.get(), 10, nullptr, 0), platform::kAcmInvalidParam);
    // 0x80000000 codes would need 0x100000000 bytes of 16-bit samples, one more than a 32-bit size
    // can express, so the query must refuse instead of wrapping to 0.
    EXPECT_EQ(platform::AcmStreamSize(stream.get(), 0x80000000u, &size, 0),
              platform::kAcmInvalidParam);
    EXPECT_EQ(platform::AcmStreamSize(nullptr, 10, &size, 0), platform::kAcmInvalidHandle);

    std::uint8_t bytes[4] = {};
    AcmStreamHeader header;
    header.pbSrc = bytes;
    header.cbSrcLength = 2;
    header.pbDst = bytes + 2;
    header.cbDstLength = 2;
    // The header has not been prepared yet, and converting must notice that before it touches the
    // data.
    EXPECT_EQ(platform::AcmStreamConvert(stream.get(), &header, 0), platform::kAcmUnprepared);
    // The header states its own size: 96 is refused, and 124 is set again below so that the later
    // steps fail or pass for their own reasons.
    header.cbStruct = 96;
    EXPECT_EQ(platform::AcmStreamPrepareHeader(stream.get(), &header, 0),
              platform::kAcmInvalidParam);
    header.cbStruct = 124;
    ASSERT_EQ(platform::AcmStreamPrepareHeader(stream.get(), &header, 0), platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamPrepareHeader(stream.get(), &header, 0), platform::kAcmBusy);
    // A refused flag leaves the header prepared, which is why the first unprepare below succeeds
    // and only the second reports it as unprepared.
    EXPECT_EQ(platform::AcmStreamConvert(stream.get(), &header, 0x01), platform::kAcmInvalidFlag);
    EXPECT_EQ(platform::AcmStreamUnprepareHeader(stream.get(), &header, 0), platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamUnprepareHeader(stream.get(), &header, 0),
              platform::kAcmUnprepared);
    EXPECT_EQ(platform::AcmStreamClose(nullptr, 0), platform::kAcmInvalidHandle);
}

}  // namespace
