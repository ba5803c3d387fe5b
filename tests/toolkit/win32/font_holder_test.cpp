/*
 * Checks FontHolder against what GDI really does: the tests create fonts, draw into a white 200 by
 * 60 memory bitmap and read the pixels back, or compare measurements with GDI's own. The fixture
 * prepares the bitmap before each test, and its ink helpers reduce the pixels to a row, a column
 * or a count. A font created with the canvas's context stays selected there, which is why later
 * measuring and drawing calls can pass a null context or none. Fonts created with a null context
 * show the unselected case. Ink stays on the canvas until Clean runs, so a test that draws twice
 * must clean in between.
 */
#include "toolkit/win32/font_holder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gui_resources.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/memory_bitmap.h"

namespace {

// The cast relies on wchar_t being 16 bits wide on Windows. The string ends at the face name's
// terminating null, so the unused rest of the array is not compared.
std::u16string FaceOf(const FontHolder& font) {
    return reinterpret_cast<const char16_t*>(font.Description().lfFaceName);
}

class FontHolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no test runs on a canvas
        // that was not created.
        ASSERT_TRUE(canvas.Create(nullptr, 200, 60));
        Clean();
    }
    void Clean() {
        BrushHolder white;
        white.Set(0xFFFFFF);
        canvas.Fill(white.Brush());
    }
    // Columns in which something other than white was drawn.
    int InkColumns() const {
        int columns = 0;
        for (int x = 0; x < canvas.Width(); ++x) {
            for (int y = 0; y < canvas.Height(); ++y) {
                if (GetPixel(canvas.Context(), x, y) != 0xFFFFFF) {
                    ++columns;
                    // One inked pixel is enough; going on would count the same column again.
                    break;
                }
            }
        }
        return columns;
    }
    // Columns are the outer loop, so the first hit has the smallest x. A blank canvas gives -1,
    // which fails the callers' lower-bound assertions instead of passing as a position.
    int FirstInkColumn() const {
        for (int x = 0; x < canvas.Width(); ++x) {
            for (int y = 0; y < canvas.Height(); ++y) {
                if (GetPixel(canvas.Context(), x, y) != 0xFFFFFF) return x;
            }
        }
        return -1;
    }
    int FirstInkRow() const {
        // Rows are the outer loop here, so the first hit is the topmost inked row whatever its x.
        for (int y = 0; y < canvas.Height(); ++y) {
            for (int x = 0; x < canvas.Width(); ++x) {
                if (GetPixel(canvas.Context(), x, y) != 0xFFFFFF) return y;
            }
        }
        return -1;
    }
    MemoryBitmap canvas;
};

}  // namespace

TEST_F(FontHolderTest, FaceNamesAndTheTahomaFallback) {
    // The face array in LOGFONTW has 32 elements including the terminating null, so 31 characters
    // is the longest name that fits. A longer name is replaced as a whole, not cut to 31, as the
    // 32 and 67 character cases show.
    struct Case {
        const char* face;
        const char16_t* used;
    } const cases[] = {
        {"Arial", u"Arial"},
        {"", u"Tahoma"},
        {nullptr, u"Tahoma"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},  // 31 fit
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", u"Tahoma"},                          // 32 do not
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefABCDEFGHIJKLMNOPQRSTUVWXYZabcdefXYZ", u"Tahoma"},
    };
    for (const Case& c : cases) {
        FontHolder font;
        ASSERT_TRUE(font.Create(nullptr, c.face, 13, 0, false, false, false));
        EXPECT_EQ(FaceOf(font), c.used) << (c.face ? c.face : "(null)");
    }
    FontHolder font;
    // The 16-bit overload follows the same rule: 40 characters do not fit. The negative height
    // must arrive with its sign, because GDI reads a negative lfHeight as character height and a
    // positive one as cell height.
    ASSERT_TRUE(font.Create(nullptr, std::u16string(40, u'x'), -11, 0x123456, true, true, true));
    EXPECT_EQ(FaceOf(font), u"Tahoma");
    EXPECT_EQ(font.Description().lfHeight, -11);
    EXPECT_EQ(font.Description().lfWeight, 700);
    EXPECT_EQ(font.Description().lfItalic, 1);
    EXPECT_EQ(font.Description().lfUnderline, 1);
    // Creating again in the same holder must not carry over the bold weight or italic flag of the
    // previous font.
    ASSERT_TRUE(font.Create(nullptr, u"Tahoma", 13, 0, false, false, false));
    EXPECT_EQ(font.Description().lfWeight, 400);
    EXPECT_EQ(font.Description().lfItalic, 0);
}

TEST_F(FontHolderTest, SelectSetsColourAndModeAndReleaseRestoresThem) {
    HDC dc = canvas.Context();
    // Text colour and background mode start at values that differ from what Create sets, so both
    // the change and the later restoring can be seen.
    SetTextColor(dc, 0x010203);
    SetBkMode(dc, OPAQUE);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    {
        // The inner scope ends before the final checks, so the holder's destructor does the
        // restoring.
        FontHolder font;
        ASSERT_TRUE(font.Create(dc, "Tahoma", 13, 0x00AA00, false, false, false));
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.Font());
        EXPECT_EQ(GetTextColor(dc), 0x00AA00u);
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        font.SetTransparent(false);
        font.Select(dc);  // selecting again restores first, so Release gets the originals back
        EXPECT_EQ(GetBkMode(dc), OPAQUE);
    }
    // Had the second Select saved the state it found, the colour left here would be 0x00AA00 and
    // not 0x010203.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
    EXPECT_EQ(GetTextColor(dc), 0x010203u);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
}

TEST_F(FontHolderTest, HeightsFollowTheLineRule) {
    FontHolder font;
    ASSERT_TRUE(font.Create(canvas.Context(), "Tahoma", 13, 0, false, false, false));
    const int32_t line = font.LineHeight();
    ASSERT_GT(line, 0);
    SIZE ay{};
    GetTextExtentPoint32W(canvas.Context(), L"Ay", 2, &ay);
    EXPECT_EQ(line, ay.cy);
    // Only a carriage return starts a new line: "ab\r\n\ncd" has one and gives 2 lines, while
    // "ab\ncd" has none and gives 1. A break at the very end adds nothing, and empty text has no
    // height.
    struct Case {
        const char16_t* text;
        int32_t lines;
    } const cases[] = {{u"ab\r\n\ncd", 2}, {u"ab\ncd", 1}, {u"ab\r", 1}, {u"", 0}, {u"a\rb\rc", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(font.TextHeight(nullptr, c.text, true), c.lines * line)
            << testing::PrintToString(std::u16string(c.text));
    }
    font.SetLineGap(5);
    // The gap lies between lines only, so three lines have two gaps, 10 pixels in all. With the
    // last argument false the text counts as one line and the breaks are ignored.
    EXPECT_EQ(font.TextHeight(nullptr, u"a\rb\rc", true), 3 * line + 2 * 5);
    EXPECT_EQ(font.TextHeight(nullptr, u"a\rb\rc", false), line);

    FontHolder unselected;
    ASSERT_TRUE(unselected.Create(nullptr, "Tahoma", 13, 0, false, false, false));
    // Without a context of its own or one passed in, there is nothing to measure with and the
    // result is 0. Passing the canvas gives the same line height, since face and size match the
    // first font.
    EXPECT_EQ(unselected.TextHeight(nullptr, u"ab", true), 0);
    EXPECT_EQ(unselected.TextWidth(nullptr, u"ab", true), 0);
    EXPECT_EQ(unselected.TextHeight(canvas.Context(), u"ab", true), line);
}

TEST_F(FontHolderTest, WidthsOfSingleAndMultipleLines) {
    FontHolder font;
    ASSERT_TRUE(font.Create(canvas.Context(), "Tahoma", 13, 0, false, false, false));
    const int32_t shortLine = font.TextWidth(nullptr, u"ab", false);
    const int32_t longLine = font.TextWidth(nullptr, u"abcdefgh", false);
    ASSERT_GT(shortLine, 0);
    ASSERT_GT(longLine, shortLine);
    // The widest line decides, whether it stands in the middle or, as in the next check, first.
    EXPECT_EQ(font.TextWidth(nullptr, u"ab\rabcdefgh\rab", true), longLine);
    EXPECT_EQ(font.TextWidth(nullptr, u"abcdefgh\r\nab", true), longLine);
    EXPECT_EQ(font.TextWidth(nullptr, u"", true), 0);
    // A tab expands when measured line by line.
    EXPECT_GT(font.TextWidth(nullptr, u"a\tb", true), font.TextWidth(nullptr, u"ab", true));
}

TEST_F(FontHolderTest, DrawLinesPutsEachLineBelowTheLast) {
    FontHolder font;
    ASSERT_TRUE(font.Create(canvas.Context(), "Tahoma", 13, 0x000000, false, false, false));
    const int32_t line = font.LineHeight();
    font.DrawLines(2, 30, u"MMMM");
    const int32_t firstRow = FirstInkRow();
    ASSERT_GE(firstRow, 30);
    const int32_t oneLineColumns = InkColumns();
    // Proves that drawn text registers as ink, so the count of 0 at the end of this test means
    // something.
    ASSERT_GT(oneLineColumns, 0);

    Clean();
    font.DrawLines(2, 30 - line, u"MMMM\r\n");  // a final line break adds no line
    EXPECT_EQ(FirstInkRow(), firstRow - line);

    Clean();
    font.SetLineGap(3);
    // With a line height of 13, drawing starts at 14; the empty line and the gap add 13 and 3,
    // which puts the letters at 30 again, as in the first drawing.
    font.DrawLines(2, 30 - line - 3, u"\rMMMM");  // an empty first line, then the gap
    EXPECT_EQ(FirstInkRow(), firstRow);

    FontHolder unselected;
    ASSERT_TRUE(unselected.Create(nullptr, "Tahoma", 13, 0, false, false, false));
    Clean();
    unselected.DrawLines(2, 2, u"MMMM");
    EXPECT_EQ(InkColumns(), 0);
}

TEST_F(FontHolderTest, TabsAreDrawnWhereTheyAreMeasuredAtAnyX) {
    FontHolder font;
    ASSERT_TRUE(font.Create(canvas.Context(), "Tahoma", 13, 0x000000, false, false, false));
    // Measured from the line's own left edge.
    const int32_t tab = font.TextWidth(nullptr, u"\tM", true) - font.TextWidth(nullptr, u"M", true);
    ASSERT_GT(tab, 0);
    // Tab stops counted from the canvas edge would move the letter by a different amount for some
    // of these offsets. The plain letter is drawn first to find its ink column, because a glyph's
    // ink need not begin exactly at its drawing position.
    for (int32_t x : {0, 7, 37, 61}) {
        SCOPED_TRACE(x);
        Clean();
        font.DrawLines(x + tab, 20, u"M");
        const int32_t expected = FirstInkColumn();
        ASSERT_GE(expected, x + tab);
        Clean();
        font.DrawLines(x, 20, u"\tM");
        EXPECT_EQ(FirstInkColumn(), expected);
    }
}

TEST_F(FontHolderTest, EllipsizeMeasuresInTheSelectedFont) {
    FontHolder font;
    ASSERT_TRUE(font.Create(canvas.Context(), "Tahoma", 13, 0, false, false, false));
    std::u16string text = u"A rather long text for the box";
    const int32_t whole = font.TextWidth(nullptr, text, false);
    EXPECT_FALSE(font.Ellipsize(whole + 1, text));
    EXPECT_EQ(text, u"A rather long text for the box");
    EXPECT_TRUE(font.Ellipsize(whole / 2, text));
    // Also guards the next line, where size() - 3 would wrap around for a shorter string.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), u"...");
    EXPECT_LT(font.TextWidth(nullptr, text, false), whole / 2);

    std::u16string narrow = u"abc";
    // The limit is exactly the width of the dots. A shortened text has to stay below its limit, so
    // not even the dots fit and the text ends up empty.
    EXPECT_TRUE(font.Ellipsize(font.TextWidth(nullptr, u"...", false), narrow));
    EXPECT_EQ(narrow, u"");

    FontHolder unselected;
    ASSERT_TRUE(unselected.Create(nullptr, "Tahoma", 13, 0, false, false, false));
    std::u16string kept = u"abc";
    // With no selected font the text is kept and false returned, even for a limit of one pixel.
    EXPECT_FALSE(unselected.Ellipsize(1, kept));
    EXPECT_EQ(kept, u"abc");
}

TEST_F(FontHolderTest, CyclesGiveBackEveryObject) {
    // Taken after SetUp, so the canvas's own objects are in both counts.
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 50; ++i) {
        FontHolder font;
        // Heights run through 13, 14 and 15 and the weight alternates, so successive rounds ask
        // for different fonts. Each round replaces a selected font, selects again and then
        // destroys the holder, the three places where a handle could be left behind.
        font.Create(canvas.Context(), "Tahoma", 13 + i % 3, 0, i % 2 == 0, false, false);
        font.Create(canvas.Context(), "Arial", 11, 0, false, true, false);  // replaces the first
        font.Select(canvas.Context());
    }
    EXPECT_EQ(CountGuiResources(), before);
}
