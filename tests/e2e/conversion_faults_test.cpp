// Conversions that must fail cleanly, and hosts that misbehave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_format.h"
#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/signal.h"
#include "support/stand_in_lame.h"

namespace {

namespace fs = std::filesystem;

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        const EncCreateRecord create{errors_.WriteEnd(), 0, trace_.WriteEnd()};
        encoder_ = plugin_->Create(&create);
    }
    void TearDown() override { plugin_->Destroy(encoder_); }

    int Begin(const char16_t* path, HostFormatRecord* format, const char16_t* settings = u"-V 2") {
        EncBeginRecord begin{0, path, settings, format};
        return plugin_->BeginConversion(encoder_, &begin);
    }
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
    EXPECT_EQ(plugin_->BeginConversion(encoder_, nullptr), 0);
    EXPECT_EQ(errors_.Text(),
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n"
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n"
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\n");
    End();
}

TEST_F(Faults, AFormatLongerThanTheHostRecordIsRefused) {
    HostFormatRecord format = PcmFormat(2, 2, 44100, 4);
    const uint16_t tooLong = 51;  // 18 + 51 bytes would run past the 68-byte record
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
    const std::u16string trace = trace_.Text();
    EXPECT_NE(
        trace.find(
            u"->->  [clEncoder::BeginConversion]\r\n  Converting to '/nonexistent-folder/out.mp3' "
            u"encoder settings '-V 2'\r\n*** Error"),
        std::u16string::npos)
        << std::string(trace.begin(), trace.end());
}

TEST_F(Faults, FormatsTheChainCannotConvertAreRefusedWithBothDescriptions) {
    struct Case {
        HostFormatRecord format;
        const char16_t* settings;
    } cases[] = {
        {PcmFormat(kWaveTagPcm, 9, 44100, 16), u"-V 2"},
        // Compressed bytes cannot be resampled before they are decoded.
        {PcmFormat(6, 1, 8000, 8), u"-V 2 -freq=\"16000\""},
        // No sample layout for 20 bits, so no stage can change the rate.
        {PcmFormat(kWaveTagPcm, 2, 44100, 20), u"-V 2 -freq=\"48000\""},
        // A compressed format no codec here decodes.
        {PcmFormat(0x55, 2, 44100, 0), u"-V 2"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Begin(u"[memory]", &c.format, c.settings), 0);
        const std::u16string errors = errors_.Text();
        EXPECT_EQ(errors.rfind(u"Lame Encoder: Error Converting from 'Format Tag: ", 0), 0u)
            << std::string(errors.begin(), errors.end());
        EXPECT_NE(errors.find(u"' to 'Format Tag: 1  Channels: "), std::u16string::npos);
        End();
    }
}

TEST_F(Faults, NineChannelsDescribeBothFormatsExactly) {
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 9, 44100, 16);
    EXPECT_EQ(Begin(u"[memory]", &format), 0);
    EXPECT_EQ(errors_.Text(),
              u"Lame Encoder: Error Converting from 'Format Tag: 1  Channels: 9  Bits per Sample: "
              u"16  Samples Per "
              u"Second: 44100  Bytes Per Second: 793800  Block Align: 18  CB Size: 0' to 'Format "
              u"Tag: 1  Channels: 2"
              u"  Bits per Sample: 16  Samples Per Second: 44100  Bytes Per Second: 176400  Block "
              u"Align: 4  CB Size: 0'\r\n");
    End();
}

TEST_F(Faults, DestroyStraightAfterBeginNeitherHangsNorCrashes) {
    for (const char16_t* target : {u"[memory]", u"/tmp/destroy_after_begin.mp3"}) {
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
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

// A stand-in "LAME" that exits at once.
class EarlyExitingLame : public ::testing::Test {
  protected:
    StandInLame lame_{"early_lame", "exit 3"};
    PluginLibrary* plugin_ = &lame_.Plugin();
};

TEST_F(EarlyExitingLame, WritesFailWithAnErrorLineAndTheHostSurvives) {
    for (const char16_t* target : {u"[memory]", u"/tmp/early_exit.mp3"}) {
        LogPipe errors;
        const EncCreateRecord create{errors.WriteEnd(), 0, 0};
        void* encoder = plugin_->Create(&create);
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        EncBeginRecord begin{0, target, u"-V 2", &format};
        ASSERT_EQ(plugin_->BeginConversion(encoder, &begin), 1);
        const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
        int failures = 0;
        for (int i = 0; i < 100 && failures == 0; ++i) {
            EncBlockRecord block{};
            block.data = const_cast<uint8_t*>(pcm.data());
            block.byteCount = static_cast<uint32_t>(pcm.size());
            if (plugin_->EncodeBlock(encoder, &block) == 0) ++failures;
        }
        EXPECT_EQ(failures, 1);
        EncBlockRecord last{};
        last.lastBlock = 1;
        plugin_->EncodeBlock(encoder, &last);
        int32_t result = 0;
        EXPECT_EQ(plugin_->EndConversion(encoder, 0, &result), 1);
        plugin_->Destroy(encoder);
        EXPECT_EQ(errors.Text().substr(0, 68),
                  u"Error writing audio data to StdIn Pipe  [clEncoder::EncodeBlock]\r\n");
    }
}

TEST(MissingLame, BeginFailsWithoutAnErrorLine) {
    PluginLibrary plugin;
    const std::string previous = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    LogPipe errors;
    const EncCreateRecord create{errors.WriteEnd(), 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    EncBeginRecord begin{0, u"[memory]", u"-V 2", &format};
    EXPECT_EQ(plugin.BeginConversion(encoder, &begin), 0);
    setenv("PATH", previous.c_str(), 1);
    EXPECT_EQ(begin.format, &format);
    int32_t result = 0;
    EXPECT_EQ(plugin.EndConversion(encoder, 0, &result), 1);
    plugin.Destroy(encoder);
    EXPECT_EQ(errors.Text(), u"");
}

TEST(Concurrency, EightEncodersConvertAtOnceFromEightThreads) {
    PluginLibrary plugin;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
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
            for (size_t at = 0; at < pcm.size(); at += 4000) {
                EncBlockRecord block{};
                block.data = const_cast<uint8_t*>(pcm.data() + at);
                block.byteCount = static_cast<uint32_t>(std::min<size_t>(4000, pcm.size() - at));
                if (plugin.EncodeBlock(encoder, &block) != 1) return;
                if (block.data != nullptr)
                    stream.insert(stream.end(), block.data, block.data + block.byteCount);
            }
            EncBlockRecord last{};
            last.lastBlock = 1;
            plugin.EncodeBlock(encoder, &last);
            if (last.data != nullptr)
                stream.insert(stream.end(), last.data, last.data + last.byteCount);
            int32_t result = 0;
            plugin.EndConversion(encoder, 0, &result);
            plugin.Destroy(encoder);
            const DecodedAudio audio = DecodeMp3(stream);
            if (audio.ok && audio.rate == 44100 && audio.channels == 2 &&
                audio.Frames() >= 22050 - 1152)
                ++good;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 8);
}

}  // namespace
