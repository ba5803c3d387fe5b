// Conversions that must fail cleanly, and hosts that misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_format.h"
#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/scoped_environment.h"
#include "support/signal.h"
#include "support/stand_in_lame.h"
#include "support/time_bound.h"

namespace {

namespace fs = std::filesystem;

// Runs each test against a fresh encoder whose error and trace logs go to two separate pipes.
// plugin_ is declared first, so it is destroyed last, after the pipes.
class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        const EncCreateRecord create{errors_.WriteEnd(), 0, trace_.WriteEnd()};
        encoder_ = plugin_->Create(&create);
    }
    // Runs before the members are destroyed, so the encoder is destroyed while the library object
    // and both pipes still exist.
    void TearDown() override { plugin_->Destroy(encoder_); }

    // Passes a null path or format on unchanged and hands back the raw return value: 1 for a
    // started conversion, 0 for a refused one.
    int Begin(const char16_t* path, HostFormatRecord* format, const char16_t* settings = u"-V 2") {
        EncBeginRecord begin{0, path, settings, format};
        return plugin_->BeginConversion(encoder_, &begin);
    }
    // Used after Begins that were refused, to put the encoder back in order between attempts. Both
    // the return value and the result are dropped, so a test that cares about them calls
    // EndConversion itself.
    void End() {
        int32_t result = 0;
        plugin_->EndConversion(encoder_, 0, &result);
    }

    std::unique_ptr<PluginLibrary> plugin_ = std::make_unique<PluginLibrary>();
    LogPipe trace_, errors_;
    void* encoder_ = nullptr;
};

TEST_F(Faults, NullPathOrFormatCannotEncode) {
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EXPECT_EQ(Begin(nullptr, &format), 0);
    EXPECT_EQ(Begin(u"[memory]", nullptr), 0);
    // Goes round the helper, which always builds a record, to pass no record at all.
    EXPECT_EQ(plugin_->BeginConversion(encoder_, nullptr), 0);
    // One read covers the three refusals, so their lines must stand in the log back to back with
    // nothing between them.
    EXPECT_EQ(errors_.Text(),
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n"
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n"
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n");
    End();
}

TEST_F(Faults, AFormatLongerThanTheHostRecordIsRefused) {
    HostFormatRecord format = PcmFormat(2, 2, 44100, 4);
    const uint16_t tooLong = 51;  // 18 + 51 bytes would run past the 68-byte record
    // Bytes 16 and 17 of a WAVEFORMATEX hold the count of extra bytes after its 18-byte head. 50
    // would just fit, as 18 + 50 = 68; 51 is the first count that does not.
    std::memcpy(format.bytes + 16, &tooLong, 2);
    EXPECT_EQ(Begin(u"[memory]", &format), 0);
    EXPECT_EQ(errors_.Text(), u"Error unable to encode.  [clEncoder::BeginConversion]\r\n");
    End();
}

TEST_F(Faults, AMissingOutputFolderIsReportedWithThePath) {
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EXPECT_EQ(Begin(u"/nonexistent-folder/out.mp3", &format), 0);
    EXPECT_EQ(errors_.Text(),
              u"Error unable to open File '/nonexistent-folder/out.mp3' for writing.  "
              u"[clEncoder::BeginConversion]\r\n");
    End();
    // Kept in a variable because Text() gives what has arrived since the last read: a second call
    // for the failure message would not show the same text again.
    const std::u16string trace = trace_.Text();
    // The search text runs on into "*** Error", so the error must follow the "Converting to" line
    // directly. What comes before or after that stretch is left open.
    EXPECT_NE(
        trace.find(
            u"->->  [clEncoder::BeginConversion]\r\n  Converting to '/nonexistent-folder/out.mp3' "
            u"encoder settings '-V 2'\r\n*** Error"),
        std::u16string::npos)
        << std::string(trace.begin(), trace.end());
}

// Each case fails in Begin, before a block is sent. The target description shows what the chain
// aimed for: nine channels become two, the rate comes from -freq where given, 20-bit PCM stays
// 20-bit, and compressed input becomes 16-bit.
TEST_F(Faults, FormatsTheChainCannotConvertAreRefusedWithBothDescriptions) {
    struct Case {
        HostFormatRecord format;
        const char16_t* settings;
        // The sizes follow from the other fields for PCM: 9 channels of 2 bytes make a block align
        // of 18, and 18 * 44100 = 793800 bytes per second. For 20 bits, 2 * 20 / 8 = 5 and 5 *
        // 44100 = 220500.
        const char16_t* from;  // the two descriptions the error line holds
        const char16_t* to;
    } cases[] = {
        {PcmFormat(kWaveTagPcm, 9, 44100, 16), u"-V 2",
         u"Format Tag: 1  Channels: 9  Bits per Sample: 16  Samples Per Second: 44100  Bytes Per "
         u"Second: 793800  Block Align: 18  CB Size: 0",
         u"Format Tag: 1  Channels: 2  Bits per Sample: 16  Samples Per Second: 44100  Bytes Per "
         u"Second: 176400  Block Align: 4  CB Size: 0"},
#ifndef _WIN32
        // ADPCM: the codec layer here decodes G.711 only (the system's codec manager on Windows
        // decodes Microsoft ADPCM).
        {PcmFormat(2, 1, 8000, 4), u"-V 2 -freq=\"16000\"",
         u"Format Tag: 2  Channels: 1  Bits per Sample: 4  Samples Per Second: 8000  Bytes Per "
         u"Second: 1  Block Align: 1  CB Size: 0",
         u"Format Tag: 1  Channels: 1  Bits per Sample: 16  Samples Per Second: 16000  Bytes Per "
         u"Second: 32000  Block Align: 2  CB Size: 0"},
#endif
        // No sample layout for 20 bits, so no stage can change the rate.
        {PcmFormat(kWaveTagPcm, 2, 44100, 20), u"-V 2 -freq=\"48000\"",
         u"Format Tag: 1  Channels: 2  Bits per Sample: 20  Samples Per Second: 44100  Bytes Per "
         u"Second: 220500  Block Align: 5  CB Size: 0",
         u"Format Tag: 1  Channels: 2  Bits per Sample: 20  Samples Per Second: 48000  Bytes Per "
         u"Second: 240000  Block Align: 5  CB Size: 0"},
        // A compressed format no codec here decodes.
        {PcmFormat(0x55, 2, 44100, 0), u"-V 2",
         u"Format Tag: 85  Channels: 2  Bits per Sample: 0  Samples Per Second: 44100  Bytes Per "
         u"Second: 1  Block Align: 1  CB Size: 0",
         u"Format Tag: 1  Channels: 2  Bits per Sample: 16  Samples Per Second: 44100  Bytes Per "
         u"Second: 176400  Block Align: 4  CB Size: 0"},
    };
    // Not const, because Begin takes a pointer to a format record it could change.
    for (auto& c : cases) {
        EXPECT_EQ(Begin(u"[memory]", &c.format, c.settings), 0);
        // Compared whole, so a line left over from the previous case would fail this one. This
        // message carries no function name at its end.
        EXPECT_EQ(errors_.Text(), u"Lame Encoder: Error Converting from '" +
                                      std::u16string(c.from) + u"' to '" + c.to + u"'\r\n");
        End();
    }
}

// Sends a good block, one too large to convert, then good ones again, and follows the failure to
// the result of the conversion. A second conversion on the same encoder then has to succeed.
// Memory and file output go through the same steps.
TEST_F(Faults, ABlockTheChainCannotConvertFailsItAndTheConversion) {
    // Raised from 8000 to 192000 Hz, this block would come to 24 times its size, more than the
    // 4 GB a buffer of the chain can hold. calloc gives silence that the host really holds
    // without the test writing every byte of it.
    constexpr uint32_t kHugeBytes = 180u << 20;
    // Memory from calloc has to go back through free, hence the deleter; the default one would use
    // delete. The block is 188,743,680 bytes, and 24 times that is 4,529,848,320, above the
    // 4,294,967,296 that 32 bits can count.
    std::unique_ptr<uint8_t, decltype(&std::free)> huge(
        static_cast<uint8_t*>(std::calloc(kHugeBytes, 1)), &std::free);
    ASSERT_NE(huge, nullptr);
    // One second of mono 16-bit sound: 8000 frames, 16000 bytes, which grow to 384000 at the
    // higher rate and convert without trouble.
    std::vector<uint8_t> tone = MakeTones(Layout::Int16, 8000, 8000, {440});
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 1, 8000, 16);
    const char16_t* settings = u"-V 2 -freq=\"192000\"";
    // Returns what EncodeBlock returned and drops the record, so the MP3 bytes handed back are not
    // looked at here.
    auto encode = [&](uint8_t* data, uint32_t bytes, bool last) {
        EncBlockRecord block{};
        block.data = data;
        block.byteCount = bytes;
        block.lastBlock = last ? 1 : 0;
        return plugin_->EncodeBlock(encoder_, &block);
    };
    auto toneBlock = [&] { return encode(tone.data(), static_cast<uint32_t>(tone.size()), false); };
    // Separates two answers: the call itself must return 1 even when the conversion failed, while
    // the result it writes tells how the conversion went. Starting from -1 shows up a call that
    // writes no result.
    auto end = [&] {
        int32_t result = -1;
        EXPECT_EQ(plugin_->EndConversion(encoder_, 0, &result), 1);
        return result;
    };
    const std::u16string line =
        u"Lame Encoder: Error Converting a block from 'Format Tag: 1  Channels: 1  Bits per "
        u"Sample: 16  Samples Per Second: 8000  Bytes Per Second: 16000  Block Align: 2  CB Size: "
        u"0' to 'Format Tag: 1  Channels: 1  Bits per Sample: 16  Samples Per Second: 192000  "
        u"Bytes Per Second: 384000  Block Align: 2  CB Size: 0'  [clEncoder::EncodeBlock]\r\n";
    const fs::path file = fs::temp_directory_path() / "block_the_chain_cannot_convert.mp3";
    for (const std::u16string& target : {std::u16string(u"[memory]"), file.u16string()}) {
        ASSERT_EQ(Begin(target.c_str(), &format, settings), 1);
        EXPECT_EQ(toneBlock(), 1);
        EXPECT_EQ(encode(huge.get(), kHugeBytes, false), 0);
        EXPECT_EQ(errors_.Text(), line);
        // The blocks after it are still converted and LAME ends well, but audio is missing.
        EXPECT_EQ(toneBlock(), 1);
        // No data, no bytes and the last-block mark: this closes the input without adding sound.
        EXPECT_EQ(encode(nullptr, 0, true), 1);
        EXPECT_EQ(end(), 0);
        // The failure belongs to that conversion only.
        ASSERT_EQ(Begin(target.c_str(), &format, settings), 1);
        EXPECT_EQ(toneBlock(), 1);
        EXPECT_EQ(encode(nullptr, 0, true), 1);
        EXPECT_EQ(end(), 1);
        // Reading the expected line above emptied the log, so an empty text here means the later
        // good blocks, both Ends and the whole second conversion added nothing.
        EXPECT_EQ(errors_.Text(), u"");
    }
    fs::remove(file);
    // The trace is first read here, after both targets, so this proves the line was written at
    // least once, not once for each target.
    EXPECT_NE(trace_.Text().find(u"*** Error: " + line), std::u16string::npos);
}

// Despite the name, one block of a tenth of a second goes in first, so Destroy meets a conversion
// with sound under way. Neither a last block nor EndConversion is sent: Destroy alone has to wind
// it up.
TEST_F(Faults, DestroyStraightAfterBeginNeitherHangsNorCrashes) {
    // Lives until the test ends, so the 30 seconds cover both targets together.
    const TimeBound bound(std::chrono::seconds(30));
    const std::u16string file = (fs::temp_directory_path() / "destroy_after_begin.mp3").u16string();
    for (const char16_t* target : {u"[memory]", file.c_str()}) {
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        // Uses an encoder of its own with no log handles, because the test destroys it itself; the
        // fixture's encoder stays idle and is left to TearDown.
        const EncCreateRecord create{0, 0, 0};
        void* encoder = plugin_->Create(&create);
        EncBeginRecord begin{0, target, u"-V 2", &format};
        ASSERT_EQ(plugin_->BeginConversion(encoder, &begin), 1);
        const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 4410, {440, 880});
        EncBlockRecord block{};
        block.data = const_cast<uint8_t*>(pcm.data());
        block.byteCount = static_cast<uint32_t>(pcm.size());
        EXPECT_EQ(plugin_->EncodeBlock(encoder, &block), 1);
        EXPECT_EQ(plugin_->Destroy(encoder), 1);
    }
}

// Cuts each UTF-16 unit down to one char, which is right for ASCII only. Good enough for failure
// messages, not for comparing texts.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A temporary copy of the plug-in with a stand-in "LAME" beside it.
class StandInLame : public ::testing::Test {
  protected:
    // The plug-in is loaded from the copy, so it looks for LAME beside that copy and finds the
    // script. Overwriting lets the copy succeed where an earlier one is still in the folder.
    void SetUp() override {
        fs::copy_file(MP3_PLUGIN_PATH, folder_.Path() / kPluginFileName,
                      fs::copy_options::overwrite_existing);
        plugin_ = std::make_unique<PluginLibrary>((folder_.Path() / kPluginFileName).string());
    }
    // Lets the library go while the folder holding its file still exists.
    void TearDown() override { plugin_.reset(); }
    // Can be called again with the library loaded: a conversion started afterwards runs the new
    // script, which is how one test goes through several endings.
    void Install(const std::string& body) { folder_.Script("mp3 (Lame)/lame", body); }

    ScriptFolder folder_{"stand_in_lame"};
    std::unique_ptr<PluginLibrary> plugin_;
};

// The script quits without reading, so the writes meet a pipe with no reader. On POSIX systems
// that raises SIGPIPE, which by default would end the host process; the plug-in has to turn it
// into a failed block.
TEST_F(StandInLame, AnEarlyExitFailsOneWriteWithAnErrorLineAndTheHostSurvives) {
    Install("exit 3");
    const std::u16string file = (folder_.Path() / "early_exit.mp3").u16string();
    for (const char16_t* target : {u"[memory]", file.c_str()}) {
        LogPipe errors;
        const EncCreateRecord create{errors.WriteEnd(), 0, 0};
        void* encoder = plugin_->Create(&create);
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        EncBeginRecord begin{0, target, u"-V 2", &format};
        ASSERT_EQ(plugin_->BeginConversion(encoder, &begin), 1);
        const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
        int failures = 0;
        // Which block fails is a matter of timing, since the pipe may take some data before the
        // script is gone. Up to 100 blocks of 176400 bytes are tried, stopping at the first
        // failure.
        for (int i = 0; i < 100 && failures == 0; ++i) {
            EncBlockRecord block{};
            block.data = const_cast<uint8_t*>(pcm.data());
            block.byteCount = static_cast<uint32_t>(pcm.size());
            if (plugin_->EncodeBlock(encoder, &block) == 0) ++failures;
        }
        EXPECT_EQ(failures, 1);
        EncBlockRecord last{};
        last.lastBlock = 1;
        // The return value is left unchecked: the write has already failed, and the result from
        // EndConversion is what has to report it.
        plugin_->EncodeBlock(encoder, &last);
        int32_t result = 1;
        EXPECT_EQ(plugin_->EndConversion(encoder, 0, &result), 1);
        EXPECT_EQ(result, 0);
        plugin_->Destroy(encoder);
        const std::u16string lines = errors.Text();
        // rfind from position 0 means "starts with". Lines about how LAME ended may follow, so
        // just the beginning is fixed.
        EXPECT_EQ(
            lines.rfind(u"Error writing audio data to StdIn Pipe  [clEncoder::EncodeBlock]\r\n", 0),
            0u)
            << Narrow(lines);
    }
}

// One conversion of a second of tone: blocks, last block, end. What the host learns.
struct Outcome {
    // The defaults describe failure. If Begin is refused they come back as they are, with an empty
    // error text, and result stays -1, which is neither success nor a reported failure.
    bool lastBlockOk = false;
    int32_t endReturn = 0;
    int32_t result = -1;
    std::u16string errors;
};

// Return values of the ordinary blocks are ignored, because an encoder that quits early may fail
// them at an unpredictable point. The last block and the End give the verdict, and the log is read
// after Destroy so that it holds the lines of the whole run.
Outcome Convert(PluginLibrary& plugin, const char16_t* target, const char16_t* settings) {
    LogPipe errors;
    const EncCreateRecord create{errors.WriteEnd(), 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EncBeginRecord begin{0, target, settings, &format};
    Outcome outcome;
    if (plugin.BeginConversion(encoder, &begin) != 1) {
        plugin.Destroy(encoder);
        return outcome;
    }
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
    // A second of stereo 16-bit sound is 176400 bytes: ten blocks of 16384 and a final one of
    // 12560. The last-block mark goes in a separate, empty record.
    for (size_t at = 0; at < pcm.size(); at += 16384) {
        EncBlockRecord block{};
        block.data = const_cast<uint8_t*>(pcm.data() + at);
        block.byteCount = static_cast<uint32_t>(std::min<size_t>(16384, pcm.size() - at));
        plugin.EncodeBlock(encoder, &block);
    }
    EncBlockRecord last{};
    last.lastBlock = 1;
    outcome.lastBlockOk = plugin.EncodeBlock(encoder, &last) == 1;
    outcome.endReturn = plugin.EndConversion(encoder, 0, &outcome.result);
    plugin.Destroy(encoder);
    outcome.errors = errors.Text();
    return outcome;
}

// The scripts end at different moments: before reading, after 50000 bytes, or after the whole
// input. The status, or the crash, must decide the result in each case, and a last message on the
// error output is quoted after it.
TEST_F(StandInLame, HowLameEndedIsTheConversionsResultWithItsReason) {
    struct Case {
        const char* body;
        bool converts;
        std::vector<std::u16string> lines;  // at the end of the error log
    } cases[] = {
        {"cat >/dev/null", true, {}},
        {"exit 3", false, {u"LAME ended with exit status 3"}},
        {"head -c 50000 >/dev/null; kill -SEGV $$", false, {kCrashedLine}},
        {"cat >/dev/null; exit 1", false, {u"LAME ended with exit status 1"}},
        {"cat >/dev/null; echo 'Error writing mp3 output' >&2; exit 1",
         false,
         {u"LAME ended with exit status 1", u"LAME's last message: Error writing mp3 output"}},
    };
    const fs::path file = folder_.Path() / "out.mp3";
    for (const auto& c : cases) {
        Install(c.body);
        for (const bool memory : {false, true}) {
            SCOPED_TRACE(std::string(c.body) + (memory ? " memory" : " file"));
            // The string made by u16string() lives until the full expression ends, so its pointer
            // stays good throughout Convert.
            const Outcome outcome =
                Convert(*plugin_, memory ? u"[memory]" : file.u16string().c_str(), u"-V 2");
            EXPECT_EQ(outcome.endReturn, 1);
            EXPECT_EQ(outcome.result, c.converts ? 1 : 0);
            // Memory output learns how LAME ended on the last block, so it fails there.
            EXPECT_EQ(outcome.lastBlockOk, c.converts || !memory);
            // Each reason ends with the call in which the plug-in learned it: EncodeBlock for
            // memory output, EndConversion for a file.
            std::u16string tail;
            for (const auto& line : c.lines)
                tail += line + (memory ? u"  [clEncoder::EncodeBlock]\r\n"
                                       : u"  [clEncoder::EndConversion]\r\n");
            if (c.converts) {
                EXPECT_EQ(outcome.errors, u"");
            } else {
                // Only the end is compared, because a script that stops reading early can also
                // cause write errors, logged before the reasons.
                EXPECT_TRUE(outcome.errors.ends_with(tail)) << Narrow(outcome.errors);
            }
        }
    }
}

TEST(RealLame, AnOptionLameRefusesFailsTheConversionInLamesWords) {
    PluginLibrary plugin;
    const std::string file = ::testing::TempDir() + "refused_option.mp3";
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        const std::u16string target = memory ? u"[memory]" : fs::path(file).u16string();
        // The same target must first work with plain settings, so the refusal that follows can be
        // put down to the option.
        const Outcome good = Convert(plugin, target.c_str(), u"-V 2");
        EXPECT_EQ(good.result, 1);
        EXPECT_TRUE(good.lastBlockOk);
        EXPECT_EQ(good.errors, u"");
        const Outcome refused = Convert(plugin, target.c_str(), u"--extracli=\"--no-such-option\"");
        EXPECT_EQ(refused.result, 0);
        const std::u16string name =
            memory ? u"  [clEncoder::EncodeBlock]\r\n" : u"  [clEncoder::EndConversion]\r\n";
        // Two lines in a fixed order: the exit status, then LAME's own message, which begins with
        // the name it was started by.
        EXPECT_TRUE(refused.errors.ends_with(u"LAME ended with exit status 1" + name +
                                             u"LAME's last message: " + RealLameAsStarted() +
                                             u": unrecognized option --no-such-option" + name))
            << Narrow(refused.errors);
    }
}

// Windows has no device that is always full.
#ifndef _WIN32
TEST(RealLame, AFullDiskFailsTheConversionInLamesWords) {
    PluginLibrary plugin;
    // On Linux /dev/full opens normally and fails writes as a full disk would, so Begin succeeds
    // and the failure surfaces when the conversion ends.
    const Outcome full = Convert(plugin, u"/dev/full", u"-V 2");
    EXPECT_EQ(full.result, 0);
    const std::u16string name = u"  [clEncoder::EndConversion]\r\n";
    EXPECT_TRUE(full.errors.ends_with(u"LAME ended with exit status 1" + name +
                                      u"LAME's last message: Error writing mp3 output" + name))
        << Narrow(full.errors);
}
#endif

TEST(MissingLame, BeginFailsWithTheReasonLameCouldNotStart) {
    // A copy of the plug-in with no LAME beside it, and none on the search path.
    ScriptFolder folder("missing_lame");
    // Without an overwrite option copy_file throws if the target exists, so the folder must not
    // hold an earlier copy.
    fs::copy_file(MP3_PLUGIN_PATH, folder.Path() / kPluginFileName);
    PluginLibrary plugin((folder.Path() / kPluginFileName).string());
    LogPipe errors;
    const EncCreateRecord create{errors.WriteEnd(), 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EncBeginRecord begin{0, u"[memory]", u"-V 2", &format};
    {
        // The inner block keeps the changed PATH to the Begin alone; the rest of the test runs
        // outside it.
        const ScopedEnvironment path("PATH", "/nonexistent");
        EXPECT_EQ(plugin.BeginConversion(encoder, &begin), 0);
    }
    // A failed Begin must leave the host's record pointing at the host's own format.
    EXPECT_EQ(begin.format, &format);
    int32_t result = 0;
    // Ending after a Begin that never started LAME is still a valid call and returns 1.
    EXPECT_EQ(plugin.EndConversion(encoder, 0, &result), 1);
    plugin.Destroy(encoder);
    EXPECT_EQ(errors.Text(), u"Error could not start the LAME encoder '" + kBareLameName + u"': " +
                                 NotFoundWords() + u"  [clEncoder::RunEncoder]\r\n");
}

// The threads share one loaded library, and each has its own encoder. Odd threads resample 48000
// Hz to 44100 and even ones start at 44100, so different chains run side by side.
TEST(Concurrency, EightEncodersConvertAtOnceFromEightThreads) {
    PluginLibrary plugin;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. A thread whose
        // Begin or block fails just returns, which leaves the count below eight.
        threads.emplace_back([&, t] {
            const EncCreateRecord create{0, 0, 0};
            void* encoder = plugin.Create(&create);
            HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, t % 2 ? 48000 : 44100, 16);
            EncBeginRecord begin{0, u"[memory]", t % 2 ? u"-V 5 -freq=\"44100\"" : u"-V 5",
                                 &format};
            if (plugin.BeginConversion(encoder, &begin) != 1) return;
            const std::vector<uint8_t> pcm =
                MakeTones(Layout::Int16, t % 2 ? 48000 : 44100, 22050, {440, 880});
            std::vector<uint8_t> stream;
            // 22050 stereo frames are 88200 bytes: 22 blocks of 4000 and one of 200.
            for (size_t at = 0; at < pcm.size(); at += 4000) {
                EncBlockRecord block{};
                block.data = const_cast<uint8_t*>(pcm.data() + at);
                block.byteCount = static_cast<uint32_t>(std::min<size_t>(4000, pcm.size() - at));
                if (plugin.EncodeBlock(encoder, &block) != 1) return;
                // EncodeBlock reuses the record for its output: data and byteCount now describe
                // MP3 bytes, or data is null when there are none yet. They are copied out before
                // the next call.
                if (block.data != nullptr)
                    stream.insert(stream.end(), block.data, block.data + block.byteCount);
            }
            EncBlockRecord last{};
            last.lastBlock = 1;
            plugin.EncodeBlock(encoder, &last);
            // The last block hands over what the encoder still held back; without it the stream
            // would lack its end.
            if (last.data != nullptr)
                stream.insert(stream.end(), last.data, last.data + last.byteCount);
            int32_t result = 0;
            plugin.EndConversion(encoder, 0, &result);
            plugin.Destroy(encoder);
            // Decoding can wait until the encoder is destroyed, because stream holds its own copy.
            // The length must reach 20898 frames, one MP3 frame of 1152 samples below the 22050
            // fed in.
            const DecodedAudio audio = DecodeMp3(stream);
            if (audio.ok && audio.rate == 44100 && audio.channels == 2 &&
                audio.Frames() >= 22050 - 1152)
                ++good;
        });
    }
    // The threads hold references to plugin and good, so they must finish before the count is read
    // and before those two go out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 8);
}

}  // namespace
