// enchost's own WAV and RF64 reader, which the Windows build opens every input with: what it
// hands the plug-in must be the stored record and exactly the stored audio bytes.
#include "host/wav_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/os.h"
#include "host/wav_fixture.h"

namespace {

using host_test::LittleEndian;

// A folder of its own under the temporary folder, removed with everything in it.
class Folder {
  public:
    // The folder is created at once because an output stream does not create missing folders, so
    // Write could not open its file without it.
    Folder() : path_(std::filesystem::temp_directory_path() / ("wav-source-" + host::os::UniqueSuffix())) {
        std::filesystem::create_directories(path_);
    }
    // Passing an error_code makes remove_all report a failure instead of throwing, as an exception
    // leaving a destructor would end the whole test program. A folder that cannot be removed stays
    // behind without failing the test.
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned. Writing the same name again replaces the earlier contents.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string Path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The size field counts the payload without the zero byte that pads it to an even length. A
// payload of 65 bytes gives size 65 but takes 4 + 4 + 65 + 1 = 74 bytes. The id must be four
// characters long.
std::string Chunk(const std::string& id, const std::string& payload) {
    return id + LittleEndian(payload.size(), 4) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

// The size covers "WAVE" and the chunks, not the 8 bytes before it. It is taken from the bytes
// present, so in the cut-short cases only the data chunk's own size promises too much.
std::string Riff(const std::string& chunks) {
    return "RIFF" + LittleEndian(4 + chunks.size(), 4) + "WAVE" + chunks;
}

// A "fmt " payload: the 16 bytes every format has, and cbSize with its extra bytes when given.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits,
                const std::string* extra = nullptr) {
    // The byte rate is multiplied in 64 bits so that the product cannot wrap before it is written
    // as 4 bytes; 44100 Hz with 4-byte blocks gives 176400.
    std::string fmt = LittleEndian(tag, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                      LittleEndian(uint64_t{rate} * blockAlign, 4) + LittleEndian(blockAlign, 2) +
                      LittleEndian(bits, 2);
    // Null leaves cbSize out and the payload at 16 bytes; a pointer to an empty string would write
    // a cbSize of 0, making 18.
    if (extra != nullptr) fmt += LittleEndian(extra->size(), 2) + *extra;
    return fmt;
}

// The bytes run 11, 48, 85 and so on. Because 37 is odd, 256 bytes in a row all differ before the
// pattern repeats, so audio shifted by a few bytes compares unequal.
std::string Pattern(size_t bytes) {
    std::string data;
    for (size_t i = 0; i < bytes; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    return data;
}

// Every byte and frame the source delivers, in blocks of the given size.
struct Delivered {
    std::string bytes;
    int64_t frames = 0;
    bool ok = true;
};

// Read returns the frames it delivered, 0 at the end and a negative number on failure. The whole
// block is appended after each call, so Read must leave it sized to exactly what it delivered.
// After a failure, what came before is kept and ok is false.
Delivered ReadAll(host::AudioSource& source, int64_t blockFrames) {
    Delivered all;
    std::vector<uint8_t> block;
    std::string error;
    for (int64_t got; (got = source.Read(block, blockFrames, &error)) != 0;) {
        if (got < 0) {
            all.ok = false;
            break;
        }
        all.bytes.append(block.begin(), block.end());
        all.frames += got;
    }
    return all;
}

// IMA ADPCM, mono: 256-byte blocks of 505 frames, as Windows' own codec writes them.
constexpr uint16_t kImaBlock = 256;
// Each block opens with a 4-byte header that holds one sample; the other 252 bytes hold two 4-bit
// samples each, so 252 * 2 + 1 = 505.
constexpr uint16_t kImaFrames = 505;
std::string ImaFmt() {
    const std::string framesPerBlock = LittleEndian(kImaFrames, 2);
    return Fmt(0x11, 1, 22050, kImaBlock, 4, &framesPerBlock);
}

// The two counts differ only for files cut short: PcmCutShort declares 5000 frames of 4 bytes but
// holds 1000, and its two stray bytes are less than a frame and must not be delivered.
struct ReadCase {
    const char* name;
    std::string file;
    std::string audio;       // the bytes that must reach the plug-in
    int64_t frames;          // present
    int64_t promisedFrames;  // declared
    uint16_t formatTag;
};

std::vector<ReadCase> ReadCases() {
    const std::string pcm = Pattern(4 * 1000);
    const std::string ima = Pattern(3 * kImaBlock);
    const std::string truncatedIma = Pattern(2 * kImaBlock + 100);
    // This chunk comes after the audio, so a reader that ran on to the end of the file would
    // deliver it as samples.
    const std::string info = Chunk("LIST", "INFOINAM" + LittleEndian(6, 4) + "Title\0");
    host_test::WavContent rf64;
    rf64.rf64 = true;
    rf64.frames = 3000;
    // The expected audio is cut from the end of the file, 3000 frames of 4 bytes, which works only
    // while the data is the last thing in it.
    const std::string rf64File = host_test::WavBytes(rf64);
    host_test::WavContent streamed;
    streamed.frames = 500;
    // With all bits set the field gives no length, so both expected counts are the 500 frames
    // present.
    streamed.sizeMark = 0xFFFFFFFF;
    const std::string streamedFile = host_test::WavBytes(streamed);
    return {
        {"PcmFollowedByAnInfoChunk", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 4, 16)) + Chunk("data", pcm) + info),
         pcm, 1000, 1000, 1},
        {"PcmCutShort",
         Riff(Chunk("fmt ", Fmt(1, 2, 44100, 4, 16)) + "data" + LittleEndian(4 * 5000, 4) + pcm + "xy"),
         pcm, 1000, 5000, 1},
        {"Rf64SizesInDs64", rf64File, rf64File.substr(rf64File.size() - 3000 * 4), 3000, 3000, 1},
        {"SizeLeftUnknownByAStreamingWriter", streamedFile, streamedFile.substr(streamedFile.size() - 500 * 4),
         500, 500, 1},
        // The fact chunk's count excludes the padding at the end of the last block.
        {"ImaAdpcmCountedByItsFactChunk",
         Riff(Chunk("fmt ", ImaFmt()) + Chunk("fact", LittleEndian(1400, 4)) + Chunk("data", ima)), ima, 1400,
         1400, 0x11},
        {"ImaAdpcmWithoutFactChunk", Riff(Chunk("fmt ", ImaFmt()) + Chunk("data", ima)), ima, 3 * kImaFrames,
         3 * kImaFrames, 0x11},
        // A block cut in two cannot be decoded: only whole blocks go to the codec.
        {"ImaAdpcmCutShortInsideABlock",
         Riff(Chunk("fmt ", ImaFmt()) + "data" + LittleEndian(4 * kImaBlock, 4) + truncatedIma),
         truncatedIma.substr(0, 2 * kImaBlock), 2 * kImaFrames, 4 * kImaFrames, 0x11},
    };
}

class WavSourceReads : public testing::TestWithParam<ReadCase> {};

TEST_P(WavSourceReads, DeliversTheStoredBytesWithTheFilesOwnRecord) {
    const ReadCase& c = GetParam();
    const Folder folder;
    const std::string path = folder.Write("in.wav", c.file);
    std::string error;
    const std::unique_ptr<host::AudioSource> source = host::OpenWavSource(path, &error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_TRUE(source->IsPassThrough());
    EXPECT_EQ(source->Format().FormatTag(), c.formatTag);
    EXPECT_EQ(source->Frames(), c.frames);
    EXPECT_EQ(source->PromisedFrames(), c.promisedFrames);
    // An odd block size catches a reader that splits compressed blocks or drops a remainder.
    for (const int64_t blockFrames : {int64_t{1}, int64_t{333}, int64_t{1} << 20}) {
        // A source is used up by reading, so each block size opens the file anew. Sizes 1 and 333
        // are below the 505 frames of an IMA block, and the last exceeds every file here.
        const std::unique_ptr<host::AudioSource> fresh = host::OpenWavSource(path, &error);
        const Delivered all = ReadAll(*fresh, blockFrames);
        EXPECT_TRUE(all.ok);
        EXPECT_EQ(all.bytes, c.audio) << "blocks of " << blockFrames;
        // Frames are checked apart from bytes because the two need not match for ADPCM: with a
        // fact count of 1400, all 768 bytes arrive, though three blocks decode to 1515 frames.
        EXPECT_EQ(all.frames, c.frames) << "blocks of " << blockFrames;
    }
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits, which is what GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Files, WavSourceReads, testing::ValuesIn(ReadCases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(WavSource, ACompressedRecordReachesThePluginWithItsExtraBytes) {
    const Folder folder;
    const std::string path =
        folder.Write("ima.wav", Riff(Chunk("fmt ", ImaFmt()) + Chunk("data", Pattern(kImaBlock))));
    std::string error;
    const std::unique_ptr<host::AudioSource> source = host::OpenWavSource(path, &error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_EQ(source->Format().ExtraBytes(), 2);
    // Offset 18 is just past the 16 fixed bytes and the 2 of cbSize, where the frames per block
    // are stored.
    EXPECT_EQ(source->Format().Word(18), kImaFrames);
    EXPECT_EQ(source->Format().BlockAlign(), kImaBlock);
}

struct RefusedCase {
    const char* name;
    std::string file;
    std::string reason;
};

TEST(WavSource, RefusesWhatCannotConvertInTheUsersTerms) {
    // With the 18 bytes before them, these 60 make a record of 78 bytes, over the limit of 68.
    const std::string tooLarge(60, 'x');
    // Messages are compared whole, so a change of wording must be made here too. The 1.0 s comes
    // from 16000 promised bytes / 2 bytes a frame / 8000 Hz.
    const std::vector<RefusedCase> cases = {
        {"no data chunk", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 4, 16))), "holds no audio"},
        {"empty data, promising more",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + "data" + LittleEndian(16000, 4)),
         "holds no audio, though its header promises 1.0 s"},
        {"ten channels", Riff(Chunk("fmt ", Fmt(1, 10, 44100, 20, 16)) + Chunk("data", Pattern(20))),
         "has 10 channels; 1 to 8 are supported"},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 2, 0, 4, 16)) + Chunk("data", Pattern(4))),
         "its sample rate is 0 Hz"},
        {"record beyond 68 bytes", Riff(Chunk("fmt ", Fmt(0x55, 2, 44100, 1, 0, &tooLarge)) + Chunk("data", "ab")),
         "its format record is larger than the 68 bytes a host hands over"},
        {"12-bit PCM", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 4, 12)) + Chunk("data", Pattern(40))),
         "its samples (12-bit PCM, 2 ch, 44100 Hz) are of a layout the plug-in does not take"},
        {"PCM whose block size is not its frame size",
         Riff(Chunk("fmt ", Fmt(1, 2, 44100, 6, 16)) + Chunk("data", Pattern(60))),
         "its samples (16-bit PCM, 2 ch, 44100 Hz) are of a layout the plug-in does not take"},
        {"block size 0", Riff(Chunk("fmt ", Fmt(0x31, 1, 8000, 0, 0)) + Chunk("data", Pattern(65))),
         "its header gives a block size of 0 bytes"},
        {"AIFF", "FORM" + LittleEndian(4, 4) + "AIFF", "cannot read the input: not a WAV or RF64 file"},
    };
    const Folder folder;
    for (const RefusedCase& c : cases) {
        // A new string for each case keeps an earlier message from passing for this one.
        std::string error;
        EXPECT_EQ(host::OpenWavSource(folder.Write("x.wav", c.file), &error), nullptr) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
    std::string error;
    EXPECT_EQ(host::OpenWavSource(folder.Path(), &error), nullptr);
    EXPECT_EQ(error, "is a directory");
}

}  // namespace
