/*
 * Drives EncoderProcess through whole conversions: a program is started, PCM is written to its
 * input, and its output is either gathered in memory by a reader or written to a file by the
 * program. With memory output, StartReader follows RunEncoder, Collect picks up what has arrived
 * between writes, and Drain takes the rest before Finish gives the verdict. The fixture's two log
 * pipes receive the messages, so tests can compare the exact text. The last test exercises the
 * growth of the reader's buffer without a process.
 */
#include "lame/encoder_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/log_pipe.h"
#include "support/stand_in_lame.h"
#include "support/time_bound.h"

namespace {

constexpr char16_t kEnd[] = u"clEncoder::EndConversion";
constexpr char16_t kBlock[] = u"clEncoder::EncodeBlock";

// Samples are interleaved, and channel c carries 440 * (c + 1) Hz, so stereo has 440 Hz in the
// first channel and 880 Hz in the second. The peak of 8000 stays well inside the 16-bit range.
std::vector<int16_t> Tone(int frames, int channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * (c + 1) * i / 44100.0));
        }
    }
    return samples;
}

// Widens char by char, which is right for ASCII only; a UTF-8 byte above 0x7F would become a wrong
// unit.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The lone "-" makes LAME read raw samples from its standard input. The output is quoted so that a
// path with spaces stays one argument, and "-" there selects standard output.
std::u16string LameRaw(const std::string& output) {
    return u"-V 2 --noreplaygain -r --little-endian --bitwidth 16 --quiet - \"" + Utf16(output) +
           u"\"";
}

class EncoderProcessTest : public ::testing::Test {
  protected:
    // The pipes must be declared before logs_, which takes their write ends while the members are
    // initialised in order.
    LogPipe trace_, errors_;
    LogHandles logs_{errors_.WriteEnd(), trace_.WriteEnd()};
};

TEST_F(EncoderProcessTest, MemoryOutputCollectsTheWholeStream) {
    EncoderProcess process(logs_);
    ASSERT_TRUE(process.RunEncoder(RealLameProgram(), LameRaw("-"), u"-", true, u""));
    ASSERT_TRUE(process.StartReader());
    const std::vector<int16_t> pcm = Tone(44100, 2);
    ByteBuffer handBack;
    std::vector<uint8_t> stream;
    // Steps in samples, not bytes: 88200 samples make ten blocks of 8192 and a last one of 6280.
    for (size_t at = 0; at < pcm.size(); at += 8192) {
        const size_t count = std::min<size_t>(8192, pcm.size() - at);
        ASSERT_TRUE(process.WriteInput(pcm.data() + at, count * sizeof(int16_t)));
        // Collect leaves the buffer alone when nothing has arrived, so without this the previous
        // bytes would be inserted a second time.
        handBack.SetUsed(0);
        process.Collect(handBack);
        stream.insert(stream.end(), handBack.Data(), handBack.Data() + handBack.Used());
    }
    handBack.SetUsed(0);
    EXPECT_TRUE(process.Drain(handBack, kBlock));
    stream.insert(stream.end(), handBack.Data(), handBack.Data() + handBack.Used());
    EXPECT_TRUE(process.Finish(kEnd));
    // One second at -V 2 is some kilobytes of frames, each starting with the 11-bit sync.
    ASSERT_GT(stream.size(), 4000u);
    // The sync is the whole first byte and the top three bits of the second, hence the mask 0xE0;
    // the lower five bits describe the frame and may vary.
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1] & 0xE0, 0xE0);
    EXPECT_EQ(trace_.Text(), u"");
}

TEST_F(EncoderProcessTest, BytesLeftInThePipeWhenTheProcessEndsAreCollected) {
    ScriptFolder folder("bytes_left");
    EncoderProcess process(logs_);
    // Writes its whole output at once and exits before the reader has looked.
    const std::string script =
        folder.Script("all_at_once", "head -c 300000 /dev/zero | tr '\\0' 'x'");
    ASSERT_TRUE(process.RunEncoder(Utf16(script), u"", u"", true, u""));
    ASSERT_TRUE(process.StartReader());
    ByteBuffer handBack;
    EXPECT_TRUE(process.Drain(handBack, kBlock));
    // More than the 65536 bytes a Linux pipe holds by default, so the count is right only if many
    // reads are joined.
    EXPECT_EQ(handBack.Used(), 300000u);
    // After Drain nothing is left, and Collect must then keep what the buffer already holds
    // instead of emptying it.
    ByteBuffer untouched;
    untouched.Assign("keep", 4);
    process.Collect(untouched);
    EXPECT_EQ(untouched.Used(), 4u);
    EXPECT_TRUE(process.Finish(kEnd));
}

TEST_F(EncoderProcessTest, LameWritesTheFileItself) {
    const std::string output = ::testing::TempDir() + "encoder_process_test.mp3";
    EncoderProcess process(logs_);
    ASSERT_TRUE(process.RunEncoder(RealLameProgram(), LameRaw(output), Utf16(output), false, u""));
    const std::vector<int16_t> pcm = Tone(22050, 2);
    ASSERT_TRUE(process.WriteInput(pcm.data(), pcm.size() * sizeof(int16_t)));
    EXPECT_TRUE(process.Finish(kEnd));
    // Measured after Finish, because the file is complete only once the encoder has ended.
    EXPECT_GT(std::filesystem::file_size(output), 1000u);
    EXPECT_EQ(errors_.Text(), u"");
}

TEST_F(EncoderProcessTest, WritingToAnEndedProcessFailsWithoutASignalAndFailsTheConversion) {
    ScriptFolder folder("ended");
    EncoderProcess process(logs_);
    // Ends well, yet what it was given never reached it.
    ASSERT_TRUE(process.RunEncoder(Utf16(folder.Script("true", "exit 0")), u"", u"", false, u""));
    // A block of 1 MiB does not fit into a pipe of default size, so a write cannot pass merely by
    // leaving its bytes there for a child that never reads.
    std::vector<uint8_t> block(1 << 20);
    bool failed = false;
    for (int i = 0; i < 50 && !failed; ++i)
        failed = !process.WriteInput(block.data(), block.size());
    EXPECT_TRUE(failed);
    // The script's exit code is 0, so the failed write alone has to turn the result to false.
    EXPECT_FALSE(process.Finish(kEnd));
    EXPECT_EQ(errors_.Text(), u"");
}

TEST_F(EncoderProcessTest, AProgramThatCannotStartIsReportedWithTheReason) {
    EncoderProcess process(logs_);
    // One program is given by its path and one by a bare name that has to be searched for; both
    // must end in the same reason.
    EXPECT_FALSE(process.RunEncoder(u"/nonexistent/lame", u"", u"", true, u""));
    EXPECT_FALSE(process.RunEncoder(u"no-such-lame-program", u"", u"", false, u""));
    EXPECT_FALSE(process.HasProcess());
    // With no process started there is no conversion to fail, and the exact comparison below shows
    // that Finish adds no message.
    EXPECT_TRUE(process.Finish(kEnd));
    EXPECT_EQ(errors_.Text(),
              u"Error could not start the LAME encoder '/nonexistent/lame': " + NotFoundWords() +
                  u"  [clEncoder::RunEncoder]\r\n"
                  u"Error could not start the LAME encoder 'no-such-lame-program': " +
                  NotFoundWords() + u"  [clEncoder::RunEncoder]\r\n");
}

TEST_F(EncoderProcessTest, DestroyingWhileTheReaderRunsNeitherHangsNorCrashes) {
    // Declared outside the loop so that it spans all three destructions, each of which happens
    // without Drain or Finish.
    const TimeBound bound(std::chrono::seconds(30));
    for (int i = 0; i < 3; ++i) {
        EncoderProcess process(logs_);
        ASSERT_TRUE(process.RunEncoder(RealLameProgram(), LameRaw("-"), u"-", true, u""));
        ASSERT_TRUE(process.StartReader());
        const std::vector<int16_t> pcm = Tone(4410, 2);
        ASSERT_TRUE(process.WriteInput(pcm.data(), pcm.size() * sizeof(int16_t)));
    }
}

TEST(ReaderBuffer, GrowsGeometricallyKeepingItsBytesAndItsBlockAcrossHandOvers) {
    ByteBuffer buffer;
    std::string expected;
    int blocks = 0;
    uint64_t capacity = 0;
    // A slow host leaves the reader many small reads to gather.
    for (int i = 0; i < 100000; ++i) {
        const char byte = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(AppendGrowing(buffer, &byte, 1));
        expected += byte;
        if (buffer.Capacity() != capacity) ++blocks;
        capacity = buffer.Capacity();
    }
    EXPECT_LE(blocks, 20);  // doubling: log2 of 100000 blocks at most, not one per read
    ASSERT_EQ(buffer.Used(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Used()), expected);
    // A hand-over empties it; the next bytes reuse the block.
    buffer.SetUsed(0);
    // Fits the existing block, whose capacity is at least the 100000 bytes gathered above.
    const std::string burst(50000, 'z');
    ASSERT_TRUE(AppendGrowing(buffer, burst.data(), burst.size()));
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Used()), burst);
    // One burst larger than everything so far still arrives whole.
    const std::string large(3 * capacity, 'q');
    // Doubling once would not be enough for 50000 bytes plus three times the capacity, so growth
    // must also respect the size asked for.
    ASSERT_TRUE(AppendGrowing(buffer, large.data(), large.size()));
    EXPECT_EQ(buffer.Used(), burst.size() + large.size());
    EXPECT_EQ(std::memcmp(buffer.Data() + burst.size(), large.data(), large.size()), 0);
}

}  // namespace
