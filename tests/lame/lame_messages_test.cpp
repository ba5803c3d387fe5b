#include "lame/lame_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"

namespace {

TEST(LastLine, IsTheLastLineWithWordsShownAsOneLine) {
    struct Case {
        std::string text;
        std::u16string expected;
    } cases[] = {
        {"", u""},
        {"\n\r\n  \t\n", u""},
        {"lame: unrecognized option --foo\n", u"lame: unrecognized option --foo"},
        {"first\nsecond", u"second"},
        // Progress rewrites its line with CR; the last rewrite is what was said last.
        {"Frame 1\rFrame 2\rFrame 3\r", u"Frame 3"},
        {"Encoding\nError writing mp3 output \n\n", u"Error writing mp3 output"},
        {"  bad\tvalue\x01here  \r\n", u"bad value here"},
        {"caf\xc3\xa9 \xff!\n", u"caf\u00e9 \uFFFD!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastLine(c.text), c.expected) << c.text;
    }
}

// Writes text into the drain's pipe, closes it as an ended child would, and reads the message.
std::u16string MessageAfter(const std::string& text) {
    LameMessages messages;
    const platform::NativeHandle writeEnd = messages.Open();
    EXPECT_TRUE(platform::IsValidHandle(writeEnd));
    EXPECT_TRUE(platform::WriteHandle(writeEnd, text.data(), text.size()));
    platform::CloseHandle(writeEnd);
    messages.Finish();
    return std::u16string(messages.LastMessage().View());
}

TEST(LameMessages, KeepOnlyTheLastFewKilobytesOfWhatTheChildWrote) {
    // Far more than a pipe holds: the drain must keep up while the writer blocks.
    std::string flood;
    for (int i = 0; i < 100000; ++i) flood += "progress " + std::to_string(i) + "\r";
    EXPECT_EQ(MessageAfter(flood + "\nlame: disk full\n"), u"lame: disk full");
    const std::u16string endless = MessageAfter(std::string(1 << 20, 'x'));
    EXPECT_GE(endless.size(), LameMessages::kKeptBytes);
    EXPECT_LE(endless.size(), 2 * LameMessages::kKeptBytes);
    EXPECT_EQ(MessageAfter(""), u"");
}

TEST(LameMessages, FinishReadsWhatIsWaitingEvenWhileTheWriterStaysOpen) {
    LameMessages messages;
    const platform::NativeHandle writeEnd = messages.Open();
    const std::string text = "still running\n";
    ASSERT_TRUE(platform::WriteHandle(writeEnd, text.data(), text.size()));
    // A grandchild may hold the pipe open after the child ended; the drain still stops.
    messages.Finish();
    EXPECT_EQ(std::u16string(messages.LastMessage().View()), u"still running");
    platform::CloseHandle(writeEnd);
}

}  // namespace
