#include "toolkit/ellipsize.h"

#include <gtest/gtest.h>

namespace {

// Every unit 10 pixels wide, and a record of what was measured.
struct Ruler {
    std::vector<std::u16string> measured;
    MeasureText Measure() {
        return [this](std::u16string_view text) {
            measured.emplace_back(text);
            return static_cast<int32_t>(text.size() * 10);
        };
    }
};

}  // namespace

TEST(Ellipsize, ShortensUntilTheRestAndDotsFit) {
    struct Case {
        const char16_t* text;
        int32_t maxWidth;
        const char16_t* result;
        bool shortened;
    } const cases[] = {
        {u"abcdef", 61, u"abcdef", false},  // 60 < 61: fits
        {u"abcdef", 60, u"ab...", true},    // "abc..." is 60, not less
        {u"abcdef", 51, u"ab...", true},
        {u"abcdef", 41, u"a...", true},
        {u"abcdef", 40, u"", true},          // "a..." is 40; no unit left: no dots either
        {u"abcdef", 31, u"", true},          // narrower than "...": empty
        {u"abcdef", 0, u"", true},
        {u"", 10, u"", false},
        // Nothing measures less than 0, yet an empty text has nothing to give up.
        {u"", 0, u"", false},
        {u"", -5, u"", false},
        {u"a", 0, u"", true},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        Ruler ruler;
        EXPECT_EQ(Ellipsize(text, c.maxWidth, ruler.Measure()), c.shortened) << c.maxWidth;
        EXPECT_EQ(text, c.result) << c.maxWidth;
    }
}

TEST(Ellipsize, LongTextsAreCutTo3000UnitsFirst) {
    std::u16string text(5000, u'x');
    Ruler ruler;
    EXPECT_TRUE(Ellipsize(text, 1'000'000, ruler.Measure()));
    EXPECT_EQ(text.size(), 3000u);
    ASSERT_FALSE(ruler.measured.empty());
    EXPECT_EQ(ruler.measured.front().size(), 3000u);

    text.assign(5000, u'x');
    EXPECT_TRUE(Ellipsize(text, 201, ruler.Measure()));
    EXPECT_EQ(text, u"xxxxxxxxxxxxxxxxx...");
}

TEST(Ellipsize, RemovesOneUnitAtATimeFromTheEnd) {
    std::u16string text = u"abcde";
    Ruler ruler;
    Ellipsize(text, 41, ruler.Measure());
    EXPECT_EQ(ruler.measured, (std::vector<std::u16string>{u"abcde", u"abcd...", u"abc...",
                                                           u"ab...", u"a..."}));
    EXPECT_EQ(text, u"a...");
}
