/*
 * Exercises the string class from its memory layout up to searching, comparing and converting.
 * Positions count from 1, with 0 for "not found" or "no such character", while Count includes the
 * closing NUL and Length does not. Most tests compare the whole text after an operation, and
 * several pass null, empty or out-of-range arguments to fix what happens then.
 */
#include "foundation/wide_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

TEST(WideString, EmptyStringHasCountOneAndNoCharacters) {
    WideString empty;
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Text()[0], u'\0');
    EXPECT_EQ(empty.CharAt(1), 0);
    // kMeasure asks for the last character, which an empty string does not have, so the answer is
    // 0. Positions before the first or past the last character also give 0.
    EXPECT_EQ(empty.CharAt(WideString::kMeasure), 0);
    EXPECT_EQ(WideString(u"abc").CharAt(WideString::kMeasure), u'c');
    EXPECT_EQ(WideString(u"abc").CharAt(4), 0);
    EXPECT_EQ(WideString(u"abc").CharAt(0), 0);
}

TEST(WideString, LongTextsMoveToExactHeapBlocksAndAppendsReserveTwentyFive) {
    WideString s;
    s.Assign(std::u16string(200, u'x').c_str());
    EXPECT_EQ(s.Count(), 201);
    // Assign takes exactly what it needs, 200 characters and the NUL. The append then needs 202
    // units and reserves 25 more, which makes 227.
    EXPECT_EQ(s.Capacity(), 201);
    s.Append(u"y");
    EXPECT_EQ(s.Capacity(), 227);
    EXPECT_EQ(s.Length(), 201);
    EXPECT_EQ(s.CharAt(WideString::kMeasure), u'y');

    WideString short_text(u"short");
    EXPECT_EQ(short_text.Capacity(), WideString::kInlineUnits);
}

// The count includes the NUL: 3 units of "abcdef" are a, b and c, and the c is overwritten,
// leaving "ab". A count of 0 takes the whole text, and a null text empties the string.
TEST(WideString, AssignCopiesCountUnitsAndForcesTheLastToNul) {
    WideString s;
    s.Assign(u"abcdef", 3);
    EXPECT_EQ(Text(s), u"ab");
    s.Assign(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s.Assign(u"abc", 0);
    EXPECT_EQ(Text(s), u"abc");
}

TEST(WideString, AppendAndInsertOfItsOwnTextAcrossAReallocation) {
    WideString s(std::u16string(120, u'a'));
    // The source lies in the very buffer that has to grow, so its characters must be read before
    // that buffer is given up.
    s.Append(s.Text());
    EXPECT_EQ(Text(s), std::u16string(240, u'a'));
    WideString t(u"xy");
    // Inserting at 2 moves the y, which is also part of the source. The copy must still see the
    // old text: x, then xy, then y.
    t.Insert(t.Text(), 2);
    EXPECT_EQ(Text(t), u"xxyy");
}

// Valid positions run from 1 to one past the last character, here 4. Others leave the text as it
// was, without an error.
TEST(WideString, InsertPositionsAndRejectedInserts) {
    struct Case {
        const char16_t* text;
        int32_t position;
        const char16_t* expected;
    } cases[] = {
        {u"-", 1, u"-abc"}, {u"-", 4, u"abc-"}, {u"-", 2, u"a-bc"},
        {u"-", 0, u"abc"},  {u"-", 5, u"abc"},  {u"", 1, u"abc"},
    };
    for (const auto& c : cases) {
        WideString s(u"abc");
        s.Insert(c.text, c.position);
        EXPECT_EQ(Text(s), c.expected) << c.position;
    }
    WideString s(u"abc");
    s.Insert(nullptr, 1);
    EXPECT_EQ(Text(s), u"abc");
}

TEST(WideString, DropRightAndSubstring) {
    WideString s(u"abcdef");
    s.DropRight(0);
    EXPECT_EQ(Text(s), u"abcdef");
    s.DropRight(2);
    EXPECT_EQ(Text(s), u"abcd");
    // Dropping more characters than there are empties the string.
    s.DropRight(10);
    EXPECT_EQ(Text(s), u"");

    // Both ends are inclusive, so 2 to 4 is "bcd". An end past the text is cut to it, but a start
    // outside the text or after the end gives an empty result.
    const WideString t(u"abcdef");
    struct Case {
        int32_t from, to;
        const char16_t* expected;
    } cases[] = {{2, 4, u"bcd"}, {1, 100, u"abcdef"}, {0, 3, u""},
                 {7, 9, u""},    {4, 3, u""},         {6, 6, u"f"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(t.Substring(c.from, c.to)), c.expected) << c.from << ".." << c.to;
}

// A limit of 0 compares everything, a positive one only that many units, and -1 only as many as
// the other text has, which makes it a prefix test. Capitals sort before small letters unless
// folding is on.
TEST(WideString, CompareWithLimitsAndFolding) {
    struct Case {
        const char16_t* mine;
        const char16_t* other;
        int32_t limit;
        bool fold;
        int expected;
    } cases[] = {
        {u"Stereo", u"stereo", 0, true, 0},
        {u"Stereo", u"stereo", 0, false, -1},
        {u"\u00C9", u"\u00E9", 0, true, -1},  // accented letters are not folded
        {u"joint stereo", u"joint", -1, false, 0},
        {u"joint stereo", u"joint", 0, false, 1},
        {u"joint", u"joint stereo", 0, false, -1},
        {u"abc", u"abd", 2, false, 0},
        {u"abc", u"abd", 3, false, -1},
        {u"", u"", 0, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideString(c.mine).Compare(c.other, c.limit, c.fold), c.expected)
            << std::string(WideString(c.mine).Narrow()) << " / limit " << c.limit;
    }
    EXPECT_EQ(WideString(u"abc").Compare(nullptr), 1);
    // Null is not equal to anything here, not even to an empty string.
    EXPECT_FALSE(WideString(u"").Equals(nullptr));
    EXPECT_TRUE(WideString(u"abc").Equals(u"abc"));
}

TEST(WideString, FolderKeepsTheLastSeparator) {
    EXPECT_EQ(Text(WideString(u"C:\\a\\b.txt").Folder()), u"C:\\a\\");
    // With no separator in it, the text comes back whole, not empty.
    EXPECT_EQ(Text(WideString(u"b.txt").Folder()), u"b.txt");
    EXPECT_EQ(Text(WideString(u"C:\\a\\").Folder()), u"C:\\a\\");
    EXPECT_EQ(Text(WideString(u"/usr/lib/x.so").Folder()), u"/usr/lib/");
}

TEST(WideString, FindAndReplaceAllNeverSearchTheReplacementAgain) {
    WideString s(u"a{_lameqt_}b{_lameqt_}");
    EXPECT_EQ(s.Find(u"{_lameqt_}"), 2);
    // The mark is ten units long, so the first one fills 2 to 11 and the b is at 12. Searching
    // from 3 skips that first mark.
    EXPECT_EQ(s.Find(u"{_lameqt_}", 3), 13);
    EXPECT_EQ(s.Find(u"zz"), 0);
    EXPECT_EQ(s.Find(u""), 0);
    s.ReplaceAll(u"{_lameqt_}", u"\"");
    EXPECT_EQ(Text(s), u"a\"b\"");

    WideString grow(u"aXa");
    // The replacement contains the searched text, so searching it again would never finish.
    grow.ReplaceAll(u"a", u"aa");
    EXPECT_EQ(Text(grow), u"aaXaa");
}

TEST(WideString, NarrowConversionsAreUtf8) {
    WideString s(u"Gr\u00FC\u00DFe \u266B \U0001F3B5");
    const std::string narrow = s.Narrow();
    EXPECT_EQ(narrow,
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x99\xAB \xF0\x9F\x8E\xB5");
    EXPECT_EQ(Text(WideString::FromNarrow(narrow.c_str())), Text(s));
    EXPECT_TRUE(WideString::FromNarrow(nullptr).IsEmpty());
    // FF cannot occur in UTF-8, so it becomes one replacement character and the b after it
    // survives.
    EXPECT_EQ(Text(WideString::FromNarrow("a\xFF"
                                          "b")),
              u"a\uFFFDb");
}

TEST(WideString, CopiesCarryTheTag) {
    WideString s(u"x");
    s.SetTag(42);
    WideString copy(s);
    EXPECT_EQ(copy.Tag(), 42u);
    WideString moved(std::move(copy));
    EXPECT_EQ(moved.Tag(), 42u);
    EXPECT_EQ(Text(moved), u"x");
}

}  // namespace
