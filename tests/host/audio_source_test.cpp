// The format record and the bytes enchost hands to the plug-in: a WAV file's own "fmt " chunk and
// stored bytes, or the nearest PCM / float layout for what libsndfile decodes.
#include "host/audio_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "host/host_format.h"
#include "host_fixtures.h"
#include "wav_fixture.h"

namespace {

using host::AudioSource;
using host::HostFormat;
using host_test::TempFolder;

// The payload of the first chunk with this id in a RIFF file.
std::string RiffChunk(const std::string& file, const char* id) {
    // The walk starts at 12, past the RIFF tag, the file size and the form type. The condition
    // demands a whole 8-byte chunk header, so trailing scraps end the loop instead of being read
    // out of range.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        // The four size bytes are copied in host order, which is right only on a little-endian
        // machine, as RIFF sizes are little-endian.
        std::memcpy(&size, file.data() + at + 4, 4);
        // substr stops at the end of the file, so a chunk that claims more than the file holds
        // comes back short.
        if (file.compare(at, 4, id) == 0) return file.substr(at + 8, size);
        // An odd payload is followed by a pad byte outside its size: with size 3 the step is 8 + 3
        // + 1 = 12. Without it the next header would be read one byte early.
        at += 8 + size + (size & 1);
    }
    // An absent chunk and an empty one look the same to the caller, which is why the record test
    // first asserts that the fmt payload has at least 16 bytes.
    return {};
}

// Drains the source in reads of blockFrames and joins the blocks, so callers can compare the whole
// stream and show that block borders leave no trace.
std::string ReadAll(AudioSource& source, int64_t blockFrames) {
    std::string all;
    std::vector<uint8_t> bytes;
    std::string error;
    // Zero and negative results both end the loop, so only the error text afterwards tells a
    // failure from the end of the data.
    for (int64_t got; (got = source.Read(bytes, blockFrames, &error)) > 0;)
        all.append(bytes.begin(), bytes.end());
    // EXPECT rather than ASSERT, because the fatal form returns void and can't be used in a
    // function that returns a string.
    EXPECT_TRUE(error.empty()) << error;
    return all;
}

// One input file and the record expected for it. The two tags differ only in the extensible rows,
// where tag is 0xFFFE and sampleTag holds 1 or 3.
struct WavCase {
    const char* name;
    int format;
    int channels;
    int rate;
    uint16_t tag;        // in the record
    uint16_t sampleTag;  // of the samples (the sub-format for the extensible form)
    uint16_t bits;
};

class WavPassThrough : public testing::TestWithParam<WavCase> {};

// The record is the file's chunk byte for byte and the bytes are the stored ones, in any block
// size.
TEST_P(WavPassThrough, RecordIsTheFilesChunkAndBytesAreTheStoredOnes) {
    const WavCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "in.wav";
    // 3001 frames read in blocks of 1000 give three full blocks and a last one of a single frame,
    // so the short final read is covered too.
    ASSERT_TRUE(host_test::WriteSignal(path, c.format, c.channels, c.rate, 3001,
                                       host_test::TonePerChannel(c.rate)));
    std::string error;
    const auto source = AudioSource::Open(path, &error);
    ASSERT_TRUE(source) << error;
    const HostFormat& format = source->Format();
    EXPECT_TRUE(source->IsPassThrough());
    EXPECT_EQ(format.FormatTag(), c.tag);
    EXPECT_EQ(format.SubFormatTag(), c.sampleTag);
    EXPECT_EQ(format.Channels(), c.channels);
    EXPECT_EQ(format.SampleRate(), static_cast<uint32_t>(c.rate));
    EXPECT_EQ(format.BitsPerSample(), c.bits);
    EXPECT_EQ(source->Frames(), 3001);

    const std::string file = host_test::ReadBytes(path);
    const std::string chunk = RiffChunk(file, "fmt ");
    ASSERT_GE(chunk.size(), 16u);
    // The chunk's own length limits the comparison: a 16-byte chunk has nothing to compare with
    // the record's later bytes, and 68 is the most a record can carry.
    EXPECT_EQ(0,
              std::memcmp(format.record.data(), chunk.data(), std::min<size_t>(chunk.size(), 68)));
    EXPECT_EQ(ReadAll(*source, 1000), RiffChunk(file, "data"));
}

// The name generator turns each row's name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavPassThrough,
    testing::Values(
        WavCase{"pcm16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1, 1, 16},
        WavCase{"pcm24_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 1, 1, 24},
        WavCase{"pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 96000, 1, 1, 32},
        WavCase{"u8_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, 1, 1, 8},
        WavCase{"float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 3, 3, 32},
        WavCase{"double_mono", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 22050, 3, 3, 64},
        WavCase{"ext_pcm24_5_1", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, 48000, 0xFFFE, 1, 24},
        WavCase{"ext_float_7_1", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 8, 48000, 0xFFFE, 3, 32},
        WavCase{"ext_pcm16_stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 32000, 0xFFFE, 1, 16},
        WavCase{"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, 6, 6, 8}),
    [](const testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

// Like WavCase but without a rate, since each of these files is written at 44100 Hz.
struct DecodedCase {
    const char* name;
    int format;
    int channels;
    uint16_t tag;
    uint16_t sampleTag;
    uint16_t bits;
};

class DecodedLayout : public testing::TestWithParam<DecodedCase> {};

// Exact integer samples (multiples of 1/128) survive every integer width unchanged.
double Staircase(int64_t frame, int channel) {
    // The level steps by 7 modulo 256, and since 7 is odd, 256 frames visit all the levels from -1
    // to 127/128. The channel offset of 31 exposes swapped channels. Frame 37 of channel 1 gives
    // 259 + 31 = 290, then 34, then -94/128 = -0.734375.
    return static_cast<double>((frame * 7 + channel * 31) % 256 - 128) / 128;
}

// Little-endian value of sample i in the layout, scaled back to -1..1.
double SampleAt(const std::string& bytes, const HostFormat& format, size_t i) {
    // i counts single samples across interleaved channels, not frames, so the caller passes frame
    // * channels + channel.
    const size_t width = format.BitsPerSample() / 8;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i * width;
    // The sub-format tag decides, as the plain tag of an extensible record says nothing about
    // integer or float.
    if (format.SubFormatTag() == host::kFormatFloat) {
        if (width == 4) {
            float value;
            std::memcpy(&value, p, 4);
            return value;
        }
        double value;
        std::memcpy(&value, p, 8);
        return value;
    }
    // 8-bit samples are unsigned with their zero at 128, unlike the wider ones, so they need their
    // own case ahead of the sign extension.
    if (width == 1) return (p[0] - 128) / 128.0;
    int64_t value = 0;
    for (size_t b = 0; b < width; ++b) value |= static_cast<int64_t>(p[b]) << (8 * b);
    // Flipping the sign bit and subtracting it extends the sign from any width. For 16 bits,
    // 0xC000 becomes 0x4000, and 16384 - 32768 = -16384, which divided by 32768 is -0.5.
    const int64_t sign = int64_t{1} << (8 * width - 1);
    return static_cast<double>((value ^ sign) - sign) / static_cast<double>(sign);
}

TEST_P(DecodedLayout, NearestLayoutCarriesTheSamples) {
    const DecodedCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "in.audio";
    ASSERT_TRUE(host_test::WriteSignal(path, c.format, c.channels, 44100, 2500, Staircase));
    std::string error;
    const auto source = AudioSource::Open(path, &error);
    ASSERT_TRUE(source) << error;
    const HostFormat& format = source->Format();
    // Holds even for the WAV row: IMA ADPCM sits in a WAV file but has to be decoded.
    EXPECT_FALSE(source->IsPassThrough());
    EXPECT_EQ(format.FormatTag(), c.tag);
    EXPECT_EQ(format.SubFormatTag(), c.sampleTag);
    EXPECT_EQ(format.BitsPerSample(), c.bits);
    EXPECT_EQ(format.Channels(), c.channels);
    EXPECT_EQ(format.BlockAlign(), c.channels * c.bits / 8);
    // Offset 8 of the record is the average byte rate. For flac24_mono it must be 44100 * 3 =
    // 132300.
    EXPECT_EQ(format.Long(8), 44100u * format.BlockAlign());
    // Only layouts of more than two channels are checked for a speaker mask; here that is the
    // six-channel row, which is also the one expecting an extensible record.
    if (c.channels > 2) {
        EXPECT_EQ(format.ChannelMask(), host::DefaultChannelMask(c.channels));
    }

    // A block of 999 splits the 2500 frames into 999, 999 and 502, so neither the block nor the
    // rest is a round number.
    const std::string bytes = ReadAll(*source, 999);
    // Lossy codecs keep the layout, not the exact samples, and may pad the length.
    const int codec = c.format & SF_FORMAT_SUBMASK;
    const bool lossy = codec == SF_FORMAT_VORBIS || codec == SF_FORMAT_IMA_ADPCM;
    // This must be fatal: SampleAt does no bounds check, so the loop below relies on the byte
    // count being right. Lossy files are measured against the frame count the source itself
    // reports.
    ASSERT_EQ(bytes.size(),
              static_cast<size_t>(lossy ? source->Frames() : 2500) * format.BlockAlign());
    // Each step of 37 frames moves the staircase by 259 modulo 256, that is 3 levels, so the 68
    // frames checked have distinct values within a channel. Lossy rows skip the loop through its
    // condition.
    for (int64_t frame = 0; frame < 2500 && !lossy; frame += 37) {
        for (int ch = 0; ch < c.channels; ++ch) {
            ASSERT_DOUBLE_EQ(SampleAt(bytes, format, static_cast<size_t>(frame * c.channels + ch)),
                             Staircase(frame, ch))
                << "frame " << frame << " channel " << ch;
        }
    }
}

// The signed 8-bit and big-endian rows matter because SampleAt reads unsigned bytes and
// little-endian words: they pass only if the source has converted the samples.
INSTANTIATE_TEST_SUITE_P(
    Containers, DecodedLayout,
    testing::Values(DecodedCase{"flac16_stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1, 1, 16},
                    DecodedCase{"flac24_mono", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 1, 1, 24},
                    DecodedCase{"flac8", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 2, 1, 1, 8},
                    DecodedCase{"flac16_5_1", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 6, 0xFFFE, 1, 16},
                    DecodedCase{"aiff16_bigendian", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 1, 1, 16},
                    DecodedCase{"aiff8_signed", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 1, 1, 8},
                    DecodedCase{"aiff32", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2, 1, 1, 32},
                    DecodedCase{"aiff_float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 3, 3, 32},
                    DecodedCase{"au_double", SF_FORMAT_AU | SF_FORMAT_DOUBLE, 1, 3, 3, 64},
                    DecodedCase{"ogg_vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 3, 3, 32},
                    DecodedCase{"wav_ima_adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 1, 1, 16}),
    [](const testing::TestParamInfo<DecodedCase>& info) { return std::string(info.param.name); });

TEST(AudioSourceErrors, UnreadableInputsGiveTheReason) {
    TempFolder folder;
    // This file exists and can be opened, but has no audio header, so it fails for another reason
    // than the missing one.
    host_test::WriteBytes(folder / "noise.wav", std::string(1000, 'x'));
    std::string error;
    EXPECT_FALSE(AudioSource::Open(folder / "missing.wav", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // Without clearing, the message left by the missing file would satisfy the last check.
    error.clear();
    EXPECT_FALSE(AudioSource::Open(folder / "noise.wav", &error));
    EXPECT_FALSE(error.empty());
}

// Appends the low width bytes, lowest first; the cast drops the rest. 44100 (0xAC44) at width 4
// becomes 44 AC 00 00.
void PutLittle(std::string& bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// A fmt chunk built by hand: tag, channels, rate, block align, bits, then optional cbSize and
// extra.
std::string FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int cbSize = -1,
                     std::string extra = "", int blockAlign = -1) {
    std::string bytes;
    auto put = [&bytes](uint32_t value, int width) { PutLittle(bytes, value, width); };
    // A negative blockAlign means work it out, rounding down: 20-bit stereo gives 40 / 8 = 5. An
    // explicit value lets a case contradict the other fields.
    const uint16_t align = blockAlign >= 0 ? static_cast<uint16_t>(blockAlign)
                                           : static_cast<uint16_t>(channels * bits / 8);
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    put(align * rate, 4);
    put(align, 2);
    put(bits, 2);
    // Leaving cbSize at -1 omits the field and gives a 16-byte chunk, while 0 writes it and gives
    // 18. The extra bytes are appended whatever cbSize claims, so a case can promise more than it
    // supplies.
    if (cbSize >= 0) put(static_cast<uint32_t>(cbSize), 2);
    return bytes + extra;
}

// The extensible tail: valid bits, mask, sub-format GUID.
std::string ExtensibleTail(uint16_t validBits, uint32_t mask, uint16_t subTag,
                           bool standardGuid = true) {
    // The pieces add up to 2 + 4 + 2 + 14 = 22 bytes, the cbSize that the well-formed extensible
    // cases declare.
    std::string tail;
    auto put = [&tail](uint32_t value, int width) { PutLittle(tail, value, width); };
    put(validBits, 2);
    put(mask, 4);
    put(subTag, 2);
    const char guid[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    // The length is given because the GUID bytes contain zeros, at which a plain C string append
    // would stop.
    tail.append(guid, 14);
    // Only the last byte changes and the sub-format tag stays valid, so the case is refused only
    // if the whole GUID is compared.
    if (!standardGuid) tail.back() = 0x72;
    return tail;
}

TEST(WavFormatChunk, WhichRecordsPassAsTheyAre) {
    struct Case {
        const char* name;
        std::string chunk;
        bool passes;
        uint16_t cbSize;  // in the record, when it passes
    };
    // Most refused rows break one rule and keep the rest consistent. In the row beyond 68 bytes,
    // the tail of 22 plus 38 zeros matches its cbSize of 60, but 18 + 60 = 78 doesn't fit the
    // record. In the cut cbSize row, 30 is promised and nothing follows, so 0 is expected.
    const Case cases[] = {
        {"16-byte PCMWAVEFORMAT", FmtChunk(1, 2, 44100, 16), true, 0},
        {"18-byte PCM", FmtChunk(1, 2, 44100, 16, 0), true, 0},
        {"cbSize beyond the chunk is cut", FmtChunk(1, 1, 8000, 16, 30), true, 0},
        {"extensible 20 valid bits of 24",
         FmtChunk(0xFFFE, 2, 48000, 24, 22, ExtensibleTail(20, 3, 1)), true, 22},
        {"extensible float", FmtChunk(0xFFFE, 6, 48000, 32, 22, ExtensibleTail(32, 0x3F, 3)), true,
         22},
        {"extensible foreign GUID",
         FmtChunk(0xFFFE, 2, 48000, 16, 22, ExtensibleTail(16, 3, 1, false)), false, 0},
        {"extensible valid bits above the container",
         FmtChunk(0xFFFE, 2, 48000, 16, 22, ExtensibleTail(24, 3, 1)), false, 0},
        {"extensible too short", FmtChunk(0xFFFE, 2, 48000, 16, 10, std::string(10, '\0')), false,
         0},
        {"extra bytes beyond 68",
         FmtChunk(0xFFFE, 2, 48000, 16, 60, ExtensibleTail(16, 3, 1) + std::string(38, '\0')),
         false, 0},
        {"MS ADPCM", FmtChunk(2, 2, 44100, 4, 32, std::string(32, '\0')), false, 0},
        {"20-bit plain PCM", FmtChunk(1, 2, 44100, 20), false, 0},
        {"64-bit integer", FmtChunk(1, 2, 44100, 64), false, 0},
        {"16-bit float", FmtChunk(3, 2, 44100, 16), false, 0},
        {"block align disagrees", FmtChunk(1, 2, 44100, 16, 0, "", 6), false, 0},
        {"no channels", FmtChunk(1, 0, 44100, 16), false, 0},
        {"too short", FmtChunk(1, 2, 44100, 16).substr(0, 14), false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<HostFormat> format = host::PassThroughFormat(c.chunk);
        EXPECT_EQ(format.has_value(), c.passes) << c.name;
        // A wrong verdict has already been reported above; this keeps an empty optional from being
        // dereferenced and the remaining rows running.
        if (!format || !c.passes) continue;
        EXPECT_EQ(format->ExtraBytes(), c.cbSize) << c.name;
        // Only the first 16 bytes must match the chunk, because cbSize may have been cut and the
        // shortest chunk ends there.
        EXPECT_EQ(0, std::memcmp(format->record.data(), c.chunk.data(), 16)) << c.name;
    }
}

TEST(WavFormatChunk, FoundBehindOddSizedChunksAndOnlyInWaveFiles) {
    const std::string fmt = FmtChunk(1, 2, 44100, 16, 0);
    // The RIFF size is left at zero, so the cases expected to succeed also require that the reader
    // doesn't depend on it.
    auto riff = [](const std::string& kind, const std::string& body) {
        return std::string("RIFF") + std::string(4, '\0') + kind + body;
    };
    // An odd-sized chunk is followed by a pad byte.
    const std::string list =
        std::string("LIST") + std::string("\x03\x00\x00\x00", 4) + "abc" + std::string(1, '\0');
    // 0x12 is 18, the length of a fmt payload with its cbSize field. The explicit length of 4
    // keeps the zero bytes of the size.
    const std::string fmtChunk = std::string("fmt ") + std::string("\x12\x00\x00\x00", 4) + fmt;
    struct Case {
        const char* name;
        std::string file;
        bool found;
    };
    // The truncated row keeps 20 bytes: the 8-byte chunk header and 12 of the 18 payload bytes it
    // promises. It must be refused, not returned short.
    const Case cases[] = {
        {"first chunk", riff("WAVE", fmtChunk), true},
        {"after a padded odd chunk", riff("WAVE", list + fmtChunk), true},
        {"AVI, not WAVE", riff("AVI ", fmtChunk), false},
        {"no fmt chunk", riff("WAVE", list), false},
        {"truncated fmt chunk", riff("WAVE", fmtChunk.substr(0, 20)), false},
        {"not RIFF", std::string("FORM") + std::string(4, '\0') + "AIFF" + fmtChunk, false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.file);
        const std::optional<std::string> chunk = host::ReadWavFormatChunk(in);
        EXPECT_EQ(chunk.has_value(), c.found) << c.name;
        if (chunk) {
            // The result is the payload alone, without the chunk's id and size.
            EXPECT_EQ(*chunk, fmt) << c.name;
        }
    }
}

}  // namespace

namespace {

// libsndfile counts only the frames a file holds; the header's promise is read separately, so
// that a file cut short can be told from a short one.
TEST(ShortInput, FramesHeldAndFramesPromisedAreTold) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        int64_t frames;  // -1: whatever the cut leaves, fewer than promised
        int64_t promised;
    };
    // Writes a complete file of 30000 frames and returns only its first keepBytes bytes, so the
    // header still promises all the frames while the data ends early.
    auto written = [&](int format, const char* name, size_t keepBytes) {
        const std::string path = folder / name;
        EXPECT_TRUE(host_test::WriteSignal(path, format, 2, 44100, 30000,
                                           host_test::TonePerChannel(44100)));
        return host_test::ReadBytes(path).substr(0, keepBytes);
    };
    // The cut at 44 + 4 * 20000 keeps a 44-byte header and 20000 stereo frames of 16 bits. The
    // 4000-byte float file has 8 bytes a frame and so holds fewer than 500, the exact number
    // depending on its header. Where the size mark says nothing about the length, the promise is
    // expected to equal the frames held.
    const Case cases[] = {
        {"WAV cut mid-data", host_test::WavBytes({.frames = 1000, .declaredFrames = 3000}), 1000,
         3000},
        {"RF64 cut mid-data",
         host_test::WavBytes({.frames = 1000, .declaredFrames = 3000, .rf64 = true}), 1000, 3000},
        {"WAV with a half frame at the cut",
         host_test::WavBytes({.frames = 1000, .declaredFrames = 3000}) + "x", 1000, 3000},
        {"WAV complete", host_test::WavBytes({.frames = 1000}), 1000, 1000},
        {"RF64 complete", host_test::WavBytes({.frames = 1000, .rf64 = true}), 1000, 1000},
        {"data size unknown", host_test::WavBytes({.frames = 1000, .sizeMark = 0xFFFFFFFF}), 1000,
         1000},
        {"sox's unspecified data size",
         host_test::WavBytes({.frames = 1000, .sizeMark = 0x7FFFF000}), 1000, 1000},
        {"libsndfile's WAV cut", written(SF_FORMAT_WAV | SF_FORMAT_PCM_16, "w.wav", 44 + 4 * 20000),
         20000, 30000},
        {"libsndfile's extensible float cut",
         written(SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, "x.wav", 4000), -1, 30000},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "in.wav";
        host_test::WriteBytes(path, c.bytes);
        std::string error;
        const auto source = AudioSource::Open(path, &error);
        ASSERT_TRUE(source) << c.name << ": " << error;
        // Counted from the bytes delivered rather than taken from Frames(), so that Frames() can
        // be checked against it below. Reads of 700 frames split the 1000-frame files into 700 and
        // 300.
        const int64_t held =
            static_cast<int64_t>(ReadAll(*source, 700).size() / source->Format().BlockAlign());
        if (c.frames >= 0) {
            EXPECT_EQ(held, c.frames) << c.name;
        } else {
            // Strictly fewer: equality would mean that the cut had gone unnoticed.
            EXPECT_LT(held, c.promised) << c.name;
        }
        EXPECT_EQ(source->Frames(), held) << c.name;
        EXPECT_EQ(source->PromisedFrames(), c.promised) << c.name;
    }
}

}  // namespace
