// Progress output: bars only on a terminal, error lines always, and nothing left on screen.
#include "host/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using host::ProgressBoard;

TEST(ProgressBoard, WithoutATerminalOnlyTheMessagesAreWritten) {
    std::ostringstream out;
    {
        // The board lives in an inner block, so that whatever its destructor writes is in the text
        // compared below. The comparison is exact: a single bar character or escape sequence would
        // fail it.
        ProgressBoard board(out, false, 2, 80);
        const int slot = board.Start("a.wav");
        board.Advance(slot, 500, 1000, 44100);
        board.Message("enchost: b.wav: cannot read the input");
        board.Finish(slot);
    }
    EXPECT_EQ(out.str(), "enchost: b.wav: cannot read the input\n");
}

TEST(ProgressBoard, OnATerminalBarsGiveWayToMessagesAndAreErasedAtTheEnd) {
    std::ostringstream out;
    {
        ProgressBoard board(out, true, 2, 80);
        const int first = board.Start("a.wav");
        const int second = board.Start("b.wav");
        EXPECT_NE(first, second);
        board.Advance(first, 250, 1000, 44100);
        board.Message("enchost: c.wav: failed");  // redraws both bars below the message
        board.Finish(first);
        board.Finish(second);
    }
    const std::string text = out.str();
    const size_t message = text.find("enchost: c.wav: failed\n");
    ASSERT_NE(message, std::string::npos) << text;
    // The search starts at the message, so a bar drawn before it does not count. 250 of 1000
    // frames is 25%, padded to three digits.
    EXPECT_NE(text.find(" 25% [######", message), std::string::npos) << text;
    EXPECT_NE(text.find("b.wav", message), std::string::npos) << text;
    // The last thing written takes the bars away again.
    EXPECT_TRUE(text.ends_with("\x1b[J")) << text;
}

TEST(ProgressBoard, BarLinesFitTheTerminal) {
    struct Case {
        int64_t frames;
        int64_t total;
        const char* starts;
    };
    // 2000 of 1000 frames stays at 100%. A total of -1 gives no percentage: question marks once
    // frames have arrived, dots before that.
    for (const Case& c : {Case{0, 1000, "  0% [....."}, Case{1000, 1000, "100% [#####"},
                          Case{2000, 1000, "100% [#####"}, Case{10, -1, "     [?????"},
                          Case{0, -1, "     [....."}}) {
        // The 200-character name has to be cut: with a width of 60 the line is 59 characters long,
        // whatever the progress.
        const std::string line =
            ProgressBoard::BarLine(std::string(200, 'n'), c.frames, c.total, 100, 1.0, 60);
        EXPECT_EQ(line.rfind(c.starts, 0), 0u) << line;
        EXPECT_EQ(line.size(), 59u);
    }
}

}  // namespace
