// How the encoder's end is judged: exit status, signal, bounded waits and LAME's last message,
// with stand-in scripts and short waits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lame/encoder_process.h"
#include "support/log_pipe.h"
#include "support/stand_in_lame.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char16_t kEnd[] = u"clEncoder::EndConversion";
constexpr char16_t kBlock[] = u"clEncoder::EncodeBlock";
// For children that are meant to outstay the wait.
constexpr EncoderWaits kShortWaits{300, 2000};
// For children that end by themselves, even on a loaded machine.
constexpr EncoderWaits kAmpleWaits{20000, 5000};
// The plug-in's waits count a millisecond tick that moves in steps (of 10 to 16 ms with Windows'
// GetTickCount), so a full wait can look one step short on the test's clock.
constexpr long kTickStep = 16;

std::u16string Lines(const std::vector<std::u16string>& messages, const std::u16string& name) {
    std::u16string text;
    for (const auto& message : messages) text += message + u"  [" + name + u"]\r\n";
    return text;
}

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

long Milliseconds(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class EncoderEnd : public ::testing::Test {
  protected:
    LogPipe trace_, errors_;
    LogHandles logs_{errors_.WriteEnd(), trace_.WriteEnd()};
    ScriptFolder folder_{"encoder_end"};
    const std::vector<uint8_t> block_ = std::vector<uint8_t>(64 * 1024, 0x11);
};

TEST_F(EncoderEnd, HowTheChildEndedDecidesTheResultAndIsReportedOnce) {
    struct Case {
        const char* name;
        const char* body;
        bool endsWell;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"reads_all", "cat >/dev/null", true, {}},
        {"exit_at_once", "exit 3", false, {u"LAME ended with exit status 3"}},
        {"crashes", "head -c 1000 >/dev/null; kill -SEGV $$", false, {kCrashedLine}},
        {"fails_after_all", "cat >/dev/null; exit 1", false, {u"LAME ended with exit status 1"}},
        {"says_why",
         "cat >/dev/null; echo 'lame: unrecognized option --foo' >&2; exit 1",
         false,
         {u"LAME ended with exit status 1",
          u"LAME's last message: lame: unrecognized option --foo"}},
        // Progress rewrites its line with CR; the message is the last line with words in it.
        {"progress_then_error",
         "cat >/dev/null; printf 'Frame 1\\rFrame 2\\r\\n  Error\\twriting mp3 output \\n\\n\\r' "
         ">&2;"
         " exit 1",
         false,
         {u"LAME ended with exit status 1", u"LAME's last message: Error writing mp3 output"}},
        // Words on standard error alone are no failure.
        {"talks_and_ends_well", "cat >/dev/null; echo 'Encoding as 44.1 kHz' >&2", true, {}},
    };
    for (const auto& c : cases) {
        for (const bool memory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (memory ? " memory" : " file"));
            EncoderProcess process(logs_, kAmpleWaits);
            ASSERT_TRUE(
                process.RunEncoder(Utf16(folder_.Script(c.name, c.body)), u"", u"", memory, u""));
            if (memory) {
                ASSERT_TRUE(process.StartReader());
            }
            const bool written = process.WriteInput(block_.data(), block_.size());
            if (c.endsWell) {
                EXPECT_TRUE(written);
            }
            if (memory) {
                ByteBuffer handBack;
                EXPECT_EQ(process.Drain(handBack, kBlock), c.endsWell);
            }
            EXPECT_EQ(process.Finish(kEnd), c.endsWell && written);
            EXPECT_EQ(errors_.Text(), Lines(c.lines, memory ? kBlock : kEnd));
        }
    }
}

TEST_F(EncoderEnd, AFileOutputChildStillRunningAfterTheWaitIsEndedWithItsChildren) {
    const std::string output = (folder_.Path() / "out.mp3").string();
    const std::string sleeper = (folder_.Path() / "sleeper").string();
    // Writes half its file, then a child of its own stalls it; whatever comes after the wait
    // must never reach the file.
    const std::string script = folder_.Script(
        "stalls", "cat > \"$1\"; sleep 30 & echo $! > \"$2\"; wait; echo late >> \"$1\"");
    EncoderProcess process(logs_, kShortWaits);
    ASSERT_TRUE(process.RunEncoder(
        Utf16(script), u"\"" + Utf16(output) + u"\" \"" + Utf16(sleeper) + u"\"", u"", false, u""));
    ASSERT_TRUE(process.WriteInput(block_.data(), block_.size()));
    const auto started = Clock::now();
    EXPECT_FALSE(process.Finish(kEnd));
    const long took = Milliseconds(started);
    EXPECT_GE(took, 300 - kTickStep);
    EXPECT_LT(took, 10000);
    EXPECT_EQ(errors_.Text(), Lines({u"LAME did not end within 300 ms and was ended"}, kEnd));
    int sleeperPid = 0;
    std::ifstream(sleeper) >> sleeperPid;
    ASSERT_GT(sleeperPid, 0);
    // The end of the group (of the job, on Windows) reaches the grandchild a moment after the
    // kill.
    for (int i = 0; i < 200 && !ProcessHasEnded(sleeperPid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessHasEnded(sleeperPid));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(std::filesystem::file_size(output), block_.size());
}

TEST_F(EncoderEnd, MemoryOutputWaitsOnceAndHandsBackWhatCameBeforeTheStall) {
    const std::string script =
        folder_.Script("half_then_stall", "head -c 5000 /dev/zero; cat >/dev/null; exec sleep 30");
    EncoderProcess process(logs_, kShortWaits);
    ASSERT_TRUE(process.RunEncoder(Utf16(script), u"", u"", true, u""));
    ASSERT_TRUE(process.StartReader());
    ASSERT_TRUE(process.WriteInput(block_.data(), block_.size()));
    ByteBuffer handBack;
    auto started = Clock::now();
    EXPECT_FALSE(process.Drain(handBack, kBlock));
    EXPECT_GE(Milliseconds(started), 300 - kTickStep);
    EXPECT_EQ(handBack.Used(), 5000u);
    started = Clock::now();
    EXPECT_FALSE(process.Finish(kEnd));
    // The end does not wait a second time for a child that was already given its wait.
    EXPECT_LT(Milliseconds(started), 300);
    EXPECT_EQ(errors_.Text(), Lines({u"LAME did not end within 300 ms and was ended"}, kBlock));
}

TEST_F(EncoderEnd, AChildThatTakesNoInputFailsTheWriteAndIsEnded) {
    // Keeps its input open and never reads it.
    const std::string script = folder_.Script("never_reads", "exec sleep 30");
    EncoderProcess process(logs_, kShortWaits);
    ASSERT_TRUE(process.RunEncoder(Utf16(script), u"", u"", false, u""));
    const std::vector<uint8_t> big(1 << 20, 0x22);
    auto started = Clock::now();
    EXPECT_FALSE(process.WriteInput(big.data(), big.size()));
    const long took = Milliseconds(started);
    EXPECT_GE(took, 300 - kTickStep);
    EXPECT_LT(took, 10000);
    started = Clock::now();
    EXPECT_FALSE(process.Finish(kEnd));
    EXPECT_LT(Milliseconds(started), 300);
    EXPECT_EQ(errors_.Text(), Lines({u"LAME took no input for 300 ms and was ended"}, kEnd));
}

TEST_F(EncoderEnd, AReaderThatTakesItsInputSlowlyButSteadilyIsWaitedFor) {
    // About two seconds for the whole block, in steps well inside the wait.
    const std::string script = folder_.Script(
        "slow_reader",
        "i=0; while [ $i -lt 40 ]; do head -c 16384 >/dev/null; sleep 0.05; i=$((i+1)); done;"
        " cat >/dev/null");
    EncoderProcess process(logs_, EncoderWaits{1000, 5000});
    ASSERT_TRUE(process.RunEncoder(Utf16(script), u"", u"", false, u""));
    const std::vector<uint8_t> big(640 * 1024, 0x33);
    const auto started = Clock::now();
    EXPECT_TRUE(process.WriteInput(big.data(), big.size()));
    EXPECT_GT(Milliseconds(started), 1000);
    EXPECT_TRUE(process.Finish(kEnd));
    EXPECT_EQ(errors_.Text(), u"");
}

TEST_F(EncoderEnd, MessagesThatNeverStopNeverStallTheChild) {
    // Far more than a pipe holds, with nobody reading the output; the last line is kept.
    const std::string script =
        folder_.Script("chatty",
                       "head -c 20000000 /dev/zero | tr '\\0' '.' >&2; cat >/dev/null;"
                       " printf '\\rfinal words\\n' >&2; exit 2");
    EncoderProcess process(logs_, kAmpleWaits);
    ASSERT_TRUE(process.RunEncoder(Utf16(script), u"", u"", false, u""));
    const auto started = Clock::now();
    EXPECT_TRUE(process.WriteInput(block_.data(), block_.size()));
    EXPECT_FALSE(process.Finish(kEnd));
    EXPECT_LT(Milliseconds(started), 20000);
    EXPECT_EQ(errors_.Text(),
              Lines({u"LAME ended with exit status 2", u"LAME's last message: final words"}, kEnd))
        << Narrow(errors_.Text());
}

}  // namespace
