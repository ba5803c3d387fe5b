/*
 * Decodes ADPCM blocks through the system's codec manager and checks the samples. For IMA,
 * pseudo-random blocks go both through DecodeImaBlock and through ConvertThroughTheSystem, and the
 * two results must match exactly. For Microsoft ADPCM, one silent block must give the right number
 * of zero samples.
 */
#include "platform/acm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/wave_format.h"
#include "support/ima_adpcm.h"

namespace {

using platform::AcmStream;
using platform::AcmStreamHandle;
using platform::AcmStreamHeader;

// IMA ADPCM decoded as the recommendation has it, independently of any codec manager. One mono
// block: a four-byte header (first sample, step index), then two nibbles a byte, low
// nibble first.
std::vector<int16_t> DecodeImaBlock(const std::vector<uint8_t>& block) {
    // The first sample is little-endian and signed: bytes FF FF give 65535, which the cast turns
    // into -1.
    int predictor = static_cast<int16_t>(block[0] | block[1] << 8);
    int index = block[2];
    std::vector<int16_t> samples{static_cast<int16_t>(predictor)};
    for (size_t at = 4; at < block.size(); ++at) {
        for (const int nibble : {block[at] & 15, block[at] >> 4}) {
            const int step = ima_adpcm::kStepSizes[index];
            // The bits of the nibble add step, step/2 and step/4 to a base of step/8, and bit 8 is
            // the sign. With a step of 16, nibble 5 gives 2 + 16 + 4 = 22 and nibble 13 gives -22.
            int difference = step >> 3;
            if (nibble & 4) difference += step;
            if (nibble & 2) difference += step >> 1;
            if (nibble & 1) difference += step >> 2;
            predictor += (nibble & 8) ? -difference : difference;
            predictor = std::clamp(predictor, -32768, 32767);
            // The new index applies from the next nibble on; the clamp keeps it inside the 89 step
            // sizes.
            index = std::clamp(index + ima_adpcm::kIndexChange[nibble], 0, 88);
            samples.push_back(static_cast<int16_t>(predictor));
        }
    }
    return samples;
}

#pragma pack(push, 1)
// Packed so that samplesPerBlock follows the format record directly, where the codec looks for the
// extra bytes the record's last field announces.
struct ImaFormat {
    WaveFormatRecord format;
    uint16_t samplesPerBlock;
};
#pragma pack(pop)

// source has to be the record inside its larger structure, not a copy, because the codec reads the
// extra format bytes that lie behind it. A refused open fails the expectation and returns no
// samples.
std::vector<int16_t> ConvertThroughTheSystem(const WaveFormatRecord& source,
                                             const std::vector<uint8_t>& bytes) {
    const WaveFormatRecord target{
        kWaveTagPcm, 1, source.nSamplesPerSec, source.nSamplesPerSec * 2, 2, 16, 0};
    AcmStream* raw = nullptr;
    EXPECT_EQ(platform::AcmStreamOpen(&raw, &source, &target, platform::kAcmOpenNonRealtime),
              platform::kAcmNoError);
    AcmStreamHandle stream(raw);
    if (!stream) return {};
    // The stream itself says how many bytes of PCM the source can need; the bytes really written
    // come back in cbDstLengthUsed, two for each sample.
    uint32_t size = 0;
    EXPECT_EQ(platform::AcmStreamSize(raw, static_cast<uint32_t>(bytes.size()), &size,
                                      platform::kAcmSizeSource),
              platform::kAcmNoError);
    std::vector<uint8_t> pcm(size);
    AcmStreamHeader header;
    header.pbSrc = bytes.data();
    header.cbSrcLength = static_cast<uint32_t>(bytes.size());
    header.pbDst = pcm.data();
    header.cbDstLength = size;
    EXPECT_EQ(platform::AcmStreamPrepareHeader(raw, &header, 0), platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamConvert(raw, &header,
                                         platform::kAcmConvertBlockAlign |
                                             platform::kAcmConvertStart | platform::kAcmConvertEnd),
              platform::kAcmNoError);
    EXPECT_EQ(platform::AcmStreamUnprepareHeader(raw, &header, 0), platform::kAcmNoError);
    std::vector<int16_t> samples(header.cbDstLengthUsed / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

TEST(Win32Acm, ImaAdpcmDecodesAsTheRecommendationSays) {
    constexpr uint16_t kBlockAlign = 256;
    // A block of 256 bytes holds one sample in its header and two in each of the other 252 bytes:
    // 1 + 252 * 2 = 505.
    ImaFormat ima{{0x11, 1, 8000, 8000 * kBlockAlign / 505, kBlockAlign, 4, 2}, 505};
    std::vector<uint8_t> blocks;
    std::vector<int16_t> expected;
    uint32_t noise = 12345;
    for (int b = 0; b < 3; ++b) {
        std::vector<uint8_t> block(kBlockAlign);
        for (auto& byte : block)
            byte = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
        // Keeps the step index within 0 to 88, since DecodeImaBlock uses it on the table
        // unchecked.
        block[2] = static_cast<uint8_t>(block[2] % 89);
        block[3] = 0;
        const auto decoded = DecodeImaBlock(block);
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // Half a block more is left for a later call: whole blocks only.
    blocks.resize(blocks.size() + kBlockAlign / 2, 0x11);
    EXPECT_EQ(ConvertThroughTheSystem(ima.format, blocks), expected);
}

// Wine has this codec too; a Windows without it refuses the open, which fails here.
TEST(Win32Acm, MicrosoftAdpcmOpensWhereTheSystemHasItsCodec) {
#pragma pack(push, 1)
    // The 32 extra bytes are two counts of 2 bytes and seven coefficient pairs of 4 bytes: 4 + 28.
    struct AdpcmFormat {
        WaveFormatRecord format;
        uint16_t samplesPerBlock;
        uint16_t coefficientCount;
        int16_t coefficients[7][2];
    } adpcm{{2, 1, 8000, 4096, 256, 4, 32},
            500,
            7,
            {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
#pragma pack(pop)
    // A silent block: predictor 0, delta 16, both first samples 0, all nibbles 0.
    std::vector<uint8_t> block(256, 0);
    block[1] = 16;
    const auto samples = ConvertThroughTheSystem(adpcm.format, block);
    // The header takes 7 bytes and holds two samples, and the remaining 249 bytes hold two each: 2
    // + 498 = 500.
    EXPECT_EQ(samples.size(), 500u);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
