// Whole conversions through the DLL, loaded with LoadLibraryW as the host loads it, with the real
// lame.exe beside it, and with stand-ins that misbehave.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/wave_format.h"
#include "platform/acm.h"
#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/plugin_library.h"
#include "support/signal.h"

namespace {

namespace fs = std::filesystem;

// What the MPEG audio frame headers of a stream say.
struct StreamFacts {
    // rate and channels are overwritten by each frame read, so after a full walk they describe the
    // last one.
    int rate = 0;
    int channels = 0;
    long samples = 0;  // all frames' samples, the tag frame's included
    int frames = 0;
    // Length of the first frame, header included. For file output that is the tag frame, so it is
    // also the offset where the audio frames begin.
    size_t firstFrameBytes = 0;
    // Turns true only when the frames end exactly at the last byte and there are at least two of
    // them.
    bool wellFormed = false;
};

// Walks from header to header by the length each header implies, without decoding any audio. The
// first header that is not valid Layer III ends the walk: the facts gathered so far come back with
// wellFormed still false. An empty stream gives the same answer.
StreamFacts ReadFrames(const std::vector<uint8_t>& mp3) {
    // Rows are MPEG 2.5, 2 and 1, in that order. Version 0 picks row 0, and versions 2 and 3 pick
    // rows 1 and 2 by subtracting one.
    static const int kRates[3][3] = {
        {11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // Layer III bitrates in kbit/s: the first row serves MPEG 2 and 2.5, the second MPEG 1. Index
    // 15 has no entry and must be refused before the lookup.
    static const int kBitrates[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    StreamFacts facts;
    size_t at = 0;
    // A header takes four bytes. One to three stray bytes at the end stop the loop with at short
    // of the size, which leaves the stream not well formed.
    while (at + 4 <= mp3.size()) {
        const uint8_t* h = mp3.data() + at;
        // Eleven set sync bits, then the layer bits, where 1 stands for Layer III.
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) return facts;
        const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
        const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
        // Refuses the reserved version, the free-format and invalid bitrates and the reserved
        // rate. This also keeps the table lookups below in range and the length above zero, so the
        // walk moves forward.
        if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return facts;
        const bool mpeg1 = version == 3;
        const int rate = kRates[version == 0 ? 0 : version - 1][rateIndex];
        const int bitrate = kBitrates[mpeg1 ? 1 : 0][bitrateIndex] * 1000;
        // Integer division drops the fraction, and the padding bit adds one byte. At 128 kbit/s
        // and 44100 Hz, 144 * 128000 / 44100 gives 417 bytes, or 418 with padding.
        const int length = (mpeg1 ? 144 : 72) * bitrate / rate + ((h[2] >> 1) & 1);
        facts.rate = rate;
        facts.channels = (h[3] >> 6) == 3 ? 1 : 2;
        // Samples are counted per channel, so stereo does not double them.
        facts.samples += mpeg1 ? 1152 : 576;
        if (facts.frames++ == 0) facts.firstFrameBytes = static_cast<size_t>(length);
        at += static_cast<size_t>(length);
    }
    // A last frame that is cut short carries at past the size and fails this comparison.
    facts.wellFormed = at == mp3.size() && facts.frames > 1;
    return facts;
}

// The stream decoded to floats by the system's MPEG Layer-3 codec (Wine's is libmpg123).
std::vector<float> Decode(const std::vector<uint8_t>& mp3, const StreamFacts& facts) {
#pragma pack(push, 1)
    struct Mp3Format {
        WaveFormatRecord format;
        uint16_t id, flags, blockSize, framesPerBlock, codecDelay;
    } source{{0x55, static_cast<uint16_t>(facts.channels), static_cast<uint32_t>(facts.rate), 16000,
              1, 0, 12},
             1,
             2,
             static_cast<uint16_t>(facts.firstFrameBytes),
             1,
             1393};
#pragma pack(pop)
    const auto blockAlign = static_cast<uint16_t>(2 * facts.channels);
    const WaveFormatRecord target{kWaveTagPcm,
                                  static_cast<uint16_t>(facts.channels),
                                  static_cast<uint32_t>(facts.rate),
                                  static_cast<uint32_t>(facts.rate) * blockAlign,
                                  blockAlign,
                                  16,
                                  0};
    platform::AcmStream* raw = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a vector. The null check below does the leaving, and the caller sees
    // an empty result.
    EXPECT_EQ(platform::AcmStreamOpen(&raw, &source.format, &target, platform::kAcmOpenNonRealtime),
              platform::kAcmNoError);
    platform::AcmStreamHandle stream(raw);
    if (!stream) return {};
    // Room for every sample the headers promise and four frames more, as the whole stream is
    // converted in one call.
    std::vector<uint8_t> pcm(static_cast<size_t>(facts.samples + 4 * 1152) * blockAlign);
    platform::AcmStreamHeader header;
    header.pbSrc = mp3.data();
    header.cbSrcLength = static_cast<uint32_t>(mp3.size());
    header.pbDst = pcm.data();
    header.cbDstLength = static_cast<uint32_t>(pcm.size());
    EXPECT_EQ(platform::AcmStreamPrepareHeader(raw, &header, 0), platform::kAcmNoError);
    // Start and end flags together make this single call the complete stream.
    EXPECT_EQ(platform::AcmStreamConvert(raw, &header,
                                         platform::kAcmConvertStart | platform::kAcmConvertEnd),
              platform::kAcmNoError);
    // Must come before the handle goes out of scope and while both buffers still exist.
    EXPECT_EQ(platform::AcmStreamUnprepareHeader(raw, &header, 0), platform::kAcmNoError);
    // Sized by what the codec wrote, not by the buffer. The channels stay interleaved.
    std::vector<float> samples(header.cbDstLengthUsed / 2);
    // Joins the low byte and the high byte, then lets the cast restore the sign: bytes 00 C0
    // become 0xC000, which is -16384 and gives -0.5.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8)) / 32768.0f;
    return samples;
}

// A file that cannot be opened reads as empty, which ReadFrames then reports as not well formed.
// The wide open call is needed for names outside the code page.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::vector<uint8_t> bytes;
    FILE* file = _wfopen(path.wstring().c_str(), L"rb");
    if (file == nullptr) return bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

struct Conversion {
    int begin = 0;
    bool lastBlockOk = false;
    // Keeps -1 if EndConversion stores no result, which differs from both the 1 and the 0 that the
    // tests expect.
    int32_t result = -1;
    std::vector<uint8_t> stream;  // memory output
    std::u16string errors;
};

// Runs one conversion through the host's order of calls: Create, Begin, the blocks, an empty last
// block, End, Destroy. End and Destroy are called even when Begin fails, and the blocks are
// skipped then. The format is taken by value, so begin can point at this copy for the whole call.
Conversion Convert(PluginLibrary& plugin, const std::u16string& target, HostFormatRecord format,
                   const std::vector<uint8_t>& input, const char16_t* settings = u"-V 2") {
    LogPipe errors;
    const EncCreateRecord create{errors.WriteEnd(), 0, 0};
    void* encoder = plugin.Create(&create);
    EncBeginRecord begin{0, target.c_str(), settings, &format};
    Conversion conversion;
    conversion.begin = plugin.BeginConversion(encoder, &begin);
    if (conversion.begin == 1) {
        // The same record carries input in and output back, so it is read after EncodeBlock
        // returns. The bytes are copied at once, and null data means there is nothing to keep.
        auto keep = [&](const EncBlockRecord& block) {
            if (block.data != nullptr)
                conversion.stream.insert(conversion.stream.end(), block.data,
                                         block.data + block.byteCount);
        };
        // One second of 16-bit stereo at 44100 Hz is 176400 bytes: fourteen blocks of 12000 and
        // one of 8400. The return values are not looked at here; the tests judge by lastBlockOk
        // and result.
        for (size_t at = 0; at < input.size(); at += 12000) {
            EncBlockRecord block{};
            block.data = const_cast<uint8_t*>(input.data() + at);
            block.byteCount = static_cast<uint32_t>(std::min<size_t>(12000, input.size() - at));
            plugin.EncodeBlock(encoder, &block);
            keep(block);
        }
        // Carries no input, only the flag. Output that LAME still held back is returned in this
        // record for memory output.
        EncBlockRecord last{};
        last.lastBlock = 1;
        conversion.lastBlockOk = plugin.EncodeBlock(encoder, &last) == 1;
        keep(last);
    }
    plugin.EndConversion(encoder, 0, &conversion.result);
    plugin.Destroy(encoder);
    // Read after Destroy, so that lines written while ending are included.
    conversion.errors = errors.Text();
    return conversion;
}

// Clears what an earlier run may have left, so the folder returned is empty.
fs::path TempFolder(const std::wstring& name) {
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Cuts each UTF-16 unit down to one char, which is good enough for showing ASCII messages on
// failure and not for paths.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// File output to a name with spaces and characters outside any code page, and memory output:
// the same second of stereo tone gives the same audio frames, which decode to each channel's tone.
TEST(WindowsDll, FileAndMemoryOutputOfTheRealLame) {
    PluginLibrary plugin;
    const fs::path folder = TempFolder(L"mp3 dll \u00e9t\u00e9 \u266b");
    const fs::path file = folder / L"out \u00fc \u266a.mp3";
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
    const HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);

    const Conversion toFile = Convert(plugin, file.u16string(), format, pcm);
    EXPECT_EQ(toFile.begin, 1);
    EXPECT_EQ(toFile.result, 1) << Narrow(toFile.errors);
    EXPECT_EQ(toFile.errors, u"");
    const std::vector<uint8_t> written = ReadFile(file);
    const StreamFacts fileFacts = ReadFrames(written);
    EXPECT_TRUE(fileFacts.wellFormed);
    EXPECT_EQ(fileFacts.rate, 44100);
    EXPECT_EQ(fileFacts.channels, 2);
    // One second, LAME's delay and padding and its tag frame: at most three frames more.
    EXPECT_GE(fileFacts.samples, 44100 + 1152);
    // Frames are whole, so with the lower bound this admits 40 to 42 of them, or 46080 to 48384
    // samples.
    EXPECT_LE(fileFacts.samples, 44100 + 4 * 1152);

    const Conversion toMemory = Convert(plugin, u"[memory]", format, pcm);
    EXPECT_EQ(toMemory.result, 1) << Narrow(toMemory.errors);
    EXPECT_TRUE(toMemory.lastBlockOk);
    const StreamFacts memoryFacts = ReadFrames(toMemory.stream);
    EXPECT_TRUE(memoryFacts.wellFormed);
    // Each channel holds its own tone and not the other's.
    const std::vector<float> decoded = Decode(written, fileFacts);
    // Guards the tone checks against an empty or short decode: more than 40000 samples for each of
    // the two channels.
    EXPECT_GT(decoded.size(), 2u * 40000);
    // Checking the absent tone as well catches channels that were swapped or mixed together.
    for (const auto& [channel, present, absent] :
         {std::tuple{0, 440.0, 880.0}, {1, 880.0, 440.0}}) {
        EXPECT_GT(ToneLevel(decoded, 2, channel, 44100, present), 0.05) << channel;
        EXPECT_LT(ToneLevel(decoded, 2, channel, 44100, absent), 0.01) << channel;
    }
    // LAME writes its tag frame only where it can seek back to fill it in.
    EXPECT_EQ(memoryFacts.frames + 1, fileFacts.frames);
    const size_t tag = fileFacts.firstFrameBytes;
    // Has to be an ASSERT: std::equal below takes only the start of the memory stream and would
    // read past its end if it were shorter.
    ASSERT_EQ(toMemory.stream.size() + tag, written.size());
    EXPECT_TRUE(std::equal(written.begin() + tag, written.end(), toMemory.stream.begin()));
    fs::remove_all(folder);
}

// Compressed input reaches LAME through the system's codec manager.
TEST(WindowsDll, G711AndImaAdpcmInputDecodeThroughMsacm32) {
    PluginLibrary plugin;
    std::vector<uint8_t> alaw(8000);
    // As 37 is odd, every run of 256 bytes holds each possible A-law code once.
    for (size_t i = 0; i < alaw.size(); ++i) alaw[i] = static_cast<uint8_t>((i * 37) ^ 0x55);
    const HostFormatRecord alawFormat = PcmFormat(kWaveTagALaw, 1, 8000, 8);

    // Two IMA ADPCM blocks of 505 samples each, mono 8 kHz.
    HostFormatRecord imaFormat{};
    // A 256-byte block has a 4-byte header holding the first sample, then two samples a byte: 1 +
    // 252 * 2 = 505. The byte rate follows as 8000 * 256 / 505, rounded down to 4055.
    const WaveFormatRecord ima{0x11, 1, 8000, 4055, 256, 4, 2};
    std::memcpy(imaFormat.bytes, &ima, sizeof ima);
    const uint16_t samplesPerBlock = 505;
    // The samples per block are the two extra bytes the format announces, and they follow the
    // record directly.
    std::memcpy(imaFormat.bytes + sizeof ima, &samplesPerBlock, 2);
    std::vector<uint8_t> adpcm(2 * 256, 0x19);
    // Each block opens with its own first sample, 0, and step index, 20, so it decodes without the
    // block before it.
    for (size_t block = 0; block < 2; ++block) {
        adpcm[block * 256 + 0] = adpcm[block * 256 + 1] = 0;
        adpcm[block * 256 + 2] = 20;
        adpcm[block * 256 + 3] = 0;
    }
    struct Case {
        const char* name;
        HostFormatRecord format;
        const std::vector<uint8_t>* input;
        long samples;
    } cases[] = {{"A-law", alawFormat, &alaw, 8000}, {"IMA ADPCM", imaFormat, &adpcm, 1010}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion conversion = Convert(plugin, u"[memory]", c.format, *c.input);
        EXPECT_EQ(conversion.begin, 1);
        EXPECT_EQ(conversion.result, 1) << Narrow(conversion.errors);
        const StreamFacts facts = ReadFrames(conversion.stream);
        EXPECT_TRUE(facts.wellFormed);
        EXPECT_EQ(facts.rate, 8000);
        EXPECT_EQ(facts.channels, 1);
        EXPECT_GE(facts.samples, c.samples + 576);
        // At 8000 Hz a frame holds 576 samples. For A-law the bounds 8576 and 10880 admit 15 to 18
        // frames, for IMA ADPCM 1586 and 3890 admit 3 to 6.
        EXPECT_LE(facts.samples, c.samples + 5 * 576);
    }
}

// A copy of the plug-in with a stand-in LAME beside it, as a user would install the real one.
class StandInLame : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder_ = TempFolder(L"mp3 stand-in " + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(folder_ / L"mp3 (Lame)");
        fs::copy_file(MP3_PLUGIN_PATH, folder_ / L"mp3lame_plugin.dll");
        wchar_t self[MAX_PATH];
        const fs::path tests(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH)));
        fs::copy_file(tests.parent_path() / L"stand_in_lame.exe",
                      folder_ / L"mp3 (Lame)" / L"lame.exe");
        plugin_ = std::make_unique<PluginLibrary>((folder_ / L"mp3lame_plugin.dll").string());
    }
    void TearDown() override {
        // Comes first, because Windows does not delete a DLL that is still loaded.
        plugin_.reset();
        // The variable belongs to the whole process and would otherwise carry over into later
        // tests.
        SetEnvironmentVariableW(L"MP3_STAND_IN", nullptr);
        std::error_code ignored;
        // With an error code a failed removal does not throw out of the teardown.
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::unique_ptr<PluginLibrary> plugin_;
};

// Each mode runs with file and with memory output, since a failure surfaces at a different call in
// each. The crash status is 0xC0000005 read as a signed 32-bit number, -1073741819.
TEST_F(StandInLame, HowLameEndedIsTheConversionsResultAndNothingIsWrittenAfterEnd) {
    struct Case {
        const wchar_t* mode;
        bool converts;
        std::u16string line;  // the last error line, without the operation's name
    } cases[] = {
        {L"swallow", true, u""},
        {L"exit3", false, u"LAME ended with exit status 3"},
        // Windows ends a program that faults with the exception's code as its status.
        {L"crash", false, u"LAME ended with exit status -1073741819"},
    };
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
    const HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    const fs::path file = folder_ / L"out.mp3";
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"MP3_STAND_IN", c.mode);
        for (const bool memory : {false, true}) {
            SCOPED_TRACE(fs::path(c.mode).string() + (memory ? " memory" : " file"));
            const DWORD started = GetTickCount();
            const Conversion conversion =
                Convert(*plugin_, memory ? u"[memory]" : file.u16string(), format, pcm);
            // The unsigned difference stays right even if the tick count wraps around between the
            // two readings.
            EXPECT_LT(GetTickCount() - started, 30000u);
            EXPECT_EQ(conversion.begin, 1);
            EXPECT_EQ(conversion.result, c.converts ? 1 : 0);
            // With file output the last block succeeds even though LAME failed, and only End
            // reports it. With memory output the last block itself must fail.
            EXPECT_EQ(conversion.lastBlockOk, c.converts || !memory);
            if (c.converts) {
                EXPECT_EQ(conversion.errors, u"");
            } else {
                const std::u16string tail = c.line + (memory ? u"  [clEncoder::EncodeBlock]\r\n"
                                                             : u"  [clEncoder::EndConversion]\r\n");
                // Only the end of the log is compared, so other error lines may come before it.
                EXPECT_TRUE(conversion.errors.ends_with(tail)) << Narrow(conversion.errors);
            }
        }
    }
}

// A host that destroys the encoder in the middle of a memory conversion, while the reader
// thread still waits on LAME's output.
TEST_F(StandInLame, DestroyInTheMiddleOfAMemoryConversionDoesNotCrashTheHost) {
    // This mode writes nothing and runs until its input closes, so LAME is still alive and silent
    // when Destroy is called.
    SetEnvironmentVariableW(L"MP3_STAND_IN", L"swallow");
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 4410, {440, 880});
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    for (int round = 0; round < 3; ++round) {
        const EncCreateRecord create{0, 0, 0};
        void* encoder = plugin_->Create(&create);
        EncBeginRecord begin{0, u"[memory]", u"-V 2", &format};
        ASSERT_EQ(plugin_->BeginConversion(encoder, &begin), 1);
        EncBlockRecord block{};
        block.data = const_cast<uint8_t*>(pcm.data());
        block.byteCount = static_cast<uint32_t>(pcm.size());
        EXPECT_EQ(plugin_->EncodeBlock(encoder, &block), 1);
        // Neither a last block nor EndConversion came before this, so Destroy alone has to wind up
        // the running conversion.
        EXPECT_EQ(plugin_->Destroy(encoder), 1);
    }
    // The host lives on and converts again.
    const Conversion after = Convert(*plugin_, u"[memory]", format, pcm);
    EXPECT_EQ(after.result, 1);
}

}  // namespace
