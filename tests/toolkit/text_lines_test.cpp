/*
 * Checks how text is cut into lines at carriage returns, which swallow the line feeds right after
 * them, and how high a number of lines stands.
 */
#include "toolkit/text_lines.h"

#include <gtest/gtest.h>

TEST(TextLines, LineRule) {
    using Lines = std::vector<std::u16string_view>;
    struct Case {
        const char16_t* text;
        Lines lines;
    } const cases[] = {
        {u"", {}},
        {u"ab\r\n\ncd", {u"ab", u"cd"}},
        {u"ab\ncd", {u"ab\ncd"}},  // a line feed alone is an ordinary character
        {u"ab\r", {u"ab"}},
        {u"ab\r\n", {u"ab"}},
        {u"ab\r\rcd", {u"ab", u"", u"cd"}},
        {u"\r", {u""}},
        {u"\nab", {u"\nab"}},
        {u"a\r\n\rb", {u"a", u"", u"b"}},
    };
    // A return at the very end closes its line without opening an empty one.
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(std::u16string(c.text));
    }
}

TEST(TextLines, HeightCountsGapsBetweenLinesOnly) {
    EXPECT_EQ(LinesHeight(0, 13, 4), 0);
    EXPECT_EQ(LinesHeight(1, 13, 4), 13);
    // 3 * 13 + 2 * 4 = 47.
    EXPECT_EQ(LinesHeight(3, 13, 4), 47);
    EXPECT_EQ(LinesHeight(3, 13, 0), 39);
}
