// The encoder across the host's call orders: blocks and ends with no conversion running, Begins
// that fail or follow one another, and what a failed Begin leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_format.h"
#include "support/host_format.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/signal.h"
#include "support/stand_in_lame.h"

namespace {

namespace fs = std::filesystem;

// A block record filled with marks, to see whether the plug-in wrote any part of it.
EncBlockRecord MarkedBlock(uint8_t* data, uint32_t count, bool last) {
    EncBlockRecord block;
    std::memset(&block, 0xA5, sizeof block);
    block.data = data;
    block.byteCount = count;
    block.lastBlock = last ? 1 : 0;
    return block;
}

class ConversionState : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) / ("state_" + std::to_string(CurrentProcessId()));
        fs::create_directories(folder_);
        const EncCreateRecord create{0, 0, 0};
        encoder_ = plugin_.Create(&create);
    }
    void TearDown() override {
        plugin_.Destroy(encoder_);
        fs::remove_all(folder_);
    }

    int Begin(const std::string& target, HostFormatRecord& format, const char16_t* settings) {
        path_ = std::u16string(target.begin(), target.end());
        EncBeginRecord begin{0, path_.c_str(), settings, &format};
        return plugin_.BeginConversion(encoder_, &begin);
    }
    int Block(std::vector<uint8_t>& pcm, bool last) {
        EncBlockRecord block = MarkedBlock(pcm.data(), static_cast<uint32_t>(pcm.size()), last);
        return plugin_.EncodeBlock(encoder_, &block);
    }
    int End() {
        int32_t result = 0;
        const int returned = plugin_.EndConversion(encoder_, 0, &result);
        EXPECT_EQ(result, 1);
        return returned;
    }
    // A Block that must be refused without a byte of its record or its data written.
    void ExpectRefusedBlock(uint32_t count, bool last) {
        std::vector<uint8_t> data(count, 0x5A);
        EncBlockRecord block = MarkedBlock(count > 0 ? data.data() : nullptr, count, last);
        const EncBlockRecord before = block;
        EXPECT_EQ(plugin_.EncodeBlock(encoder_, &block), 0);
        EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
        EXPECT_EQ(data, std::vector<uint8_t>(count, 0x5A));
    }
    std::string File(const char* name) const { return (folder_ / name).string(); }

    PluginLibrary plugin_;
    void* encoder_ = nullptr;
    fs::path folder_;
    std::u16string path_;
};

TEST_F(ConversionState, BlocksWithNoConversionRunningAreRefusedUntouched) {
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 4410, {440, 880});
    // Before any Begin; then after a whole memory conversion's last block and after its End;
    // then after a file conversion's End.
    ExpectRefusedBlock(4, false);
    ExpectRefusedBlock(0, true);
    EXPECT_EQ(End(), 1);
    ASSERT_EQ(Begin("[memory]", format, u"-V 5"), 1);
    EXPECT_EQ(Block(pcm, false), 1);
    EXPECT_EQ(Block(pcm, true), 1);
    ExpectRefusedBlock(4, true);
    EXPECT_EQ(End(), 1);
    ExpectRefusedBlock(4, false);
    EXPECT_EQ(End(), 1);
    ASSERT_EQ(Begin(File("a.mp3"), format, u"-V 5"), 1);
    EXPECT_EQ(Block(pcm, true), 1);
    EXPECT_EQ(End(), 1);
    ExpectRefusedBlock(4, true);
    EXPECT_TRUE(DecodeMp3(ReadWholeFile(File("a.mp3"))).ok);
}

TEST_F(ConversionState, ABlockAfterAFailedBeginDoesNotRunThePreviousChain) {
    // The chain of this conversion mixes three 8-bit channels and resamples to 8 kHz; the
    // failed Begin then describes 32-bit, 8-channel input, which that chain must never see.
    HostFormatRecord first = PcmFormat(kWaveTagPcm, 3, 44100, 8);
    std::vector<uint8_t> pcm = MakeTones(Layout::Unsigned8, 44100, 4410, {440, 660, 880});
    // Ended without a last block, so the chain still holds its state for that format.
    ASSERT_EQ(Begin("[memory]", first, u"-V 5 -freq=\"8000\""), 1);
    EXPECT_EQ(Block(pcm, false), 1);
    EXPECT_EQ(End(), 1);
    const struct {
        const char* target;
        HostFormatRecord format;
    } failures[] = {
        {"/nonexistent-folder/out.mp3", PcmFormat(kWaveTagPcm, 8, 48000, 32)},
        {"[memory]", PcmFormat(kWaveTagPcm, 9, 48000, 32)},  // no chain for nine channels
    };
    for (auto failure : failures) {
        EXPECT_EQ(Begin(failure.target, failure.format, u"-V 5"), 0) << failure.target;
        ExpectRefusedBlock(5, true);
        ExpectRefusedBlock(5, false);
        EXPECT_EQ(End(), 1);
    }
    // The encoder is still good for a conversion after the failures.
    ASSERT_EQ(Begin(File("after.mp3"), first, u"-V 5"), 1);
    EXPECT_EQ(Block(pcm, true), 1);
    EXPECT_EQ(End(), 1);
    const DecodedAudio audio = DecodeMp3(ReadWholeFile(File("after.mp3")));
    EXPECT_TRUE(audio.ok);
    EXPECT_EQ(audio.channels, 2);
}

TEST_F(ConversionState, ABeginWhileAConversionRunsEndsThatOneFirst) {
    HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
    std::vector<uint8_t> pcm = MakeTones(Layout::Int16, 44100, 44100, {440, 880});
    for (const char* first : {"[memory]", "first.mp3"}) {
        const std::string target = first[0] == '[' ? first : File(first);
        ASSERT_EQ(Begin(target, format, u"-V 5"), 1);
        EXPECT_EQ(Block(pcm, false), 1);
        ASSERT_EQ(Begin(File("second.mp3"), format, u"-V 5"), 1);
        EXPECT_EQ(Block(pcm, true), 1);
        EXPECT_EQ(End(), 1);
        if (target != first) {
            EXPECT_TRUE(DecodeMp3(ReadWholeFile(target)).ok);
        }
        const DecodedAudio audio = DecodeMp3(ReadWholeFile(File("second.mp3")));
        ASSERT_TRUE(audio.ok);
        EXPECT_GE(audio.Frames(), 44100u - 1152);
    }
}

// A "LAME" that writes its process id and then reads its input to the end.
class RecordingLame : public ::testing::Test {
  protected:
    fs::path Pids() const { return lame_.Folder() / "pids"; }
    std::vector<int> StartedProcesses() const {
        std::vector<int> pids;
        std::ifstream file(Pids());
        for (int pid; file >> pid;) pids.push_back(pid);
        return pids;
    }
    // The script finds the file of process ids one folder above its own.
    PluginBesideStandInLame lame_{"recording_lame",
                                  "echo $$ >> \"$(dirname \"$0\")/../pids\"\nexec cat > /dev/null"};
    PluginLibrary* plugin_ = &lame_.Plugin();
};

TEST_F(RecordingLame, AFailedBeginLeavesNoEncoderRunning) {
    for (const char* first : {"[memory]", "first.mp3"}) {
        const EncCreateRecord create{0, 0, 0};
        void* encoder = plugin_->Create(&create);
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        const std::string target = first[0] == '[' ? first : (lame_.Folder() / first).string();
        const std::u16string path(target.begin(), target.end());
        EncBeginRecord begin{0, path.c_str(), u"-V 5", &format};
        ASSERT_EQ(plugin_->BeginConversion(encoder, &begin), 1);
        for (int i = 0; i < 200 && StartedProcesses().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<int> started = StartedProcesses();
        ASSERT_EQ(started.size(), 1u) << first;
        HostFormatRecord failing = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        EncBeginRecord again{0, u"/nonexistent-folder/out.mp3", u"-V 5", &failing};
        EXPECT_EQ(plugin_->BeginConversion(encoder, &again), 0);
        EXPECT_TRUE(ProcessGone(started[0])) << first;
        int32_t result = 0;
        EXPECT_EQ(plugin_->EndConversion(encoder, 0, &result), 1);
        plugin_->Destroy(encoder);
        fs::remove(Pids());
    }
}

}  // namespace
