/*
 * Paints lists of fills, boxes, frames, gradients, images, lines, icons and texts onto a white
 * memory bitmap and judges them by reading pixels back. A test adds items, optionally sets sizes
 * or state bits, and calls Paint, which lays the list out when it is dirty and then draws at a
 * given origin. The content size can be read after that paint, not before. The other tests cover
 * what a list keeps between paints: its sequence numbers, its gradient cache, its own copies of
 * bitmaps and icons, and the platform objects it must give back.
 */
#include "toolkit/win32/draw_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fixture_ids.h"
#include "support/bmp_file.h"
#include "support/gui_resources.h"
#include "support/png_writer.h"
#include "toolkit/gradient_plan.h"
#include "toolkit/position_word.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/font_holder.h"
#include "toolkit/win32/text_font_cache.h"

using namespace position_word;

namespace {

// Platform colour order, with red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
// From the origin to the far edge on both axes. Such a rectangle follows the size of the content
// and adds none itself, so a list made of these alone measures 0 by 0.
constexpr DrawRect kWhole{0, 0, AnchorFar, AnchorFar};

// A white canvas larger than the lists painted into it, so that drawing past a list's content
// shows.
class DrawListTest : public testing::Test {
  protected:
    void SetUp() override { Reset(); }
    // Making the canvas again and filling it white wipes the previous paint, so a loop can compare
    // its rounds without leftovers.
    void Reset(int width = 160, int height = 60) {
        ASSERT_TRUE(canvas.Create(nullptr, width, height));
        BrushHolder white;
        white.Set(kWhite);
        canvas.Fill(white.Brush());
    }
    uint32_t At(int x, int y) const { return PixelAt(canvas.Context(), x, y); }
    // Pixels of a colour other than the background in a rectangle (right and bottom excluded).
    int Ink(int left, int top, int right, int bottom, uint32_t background = kWhite) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) count += At(x, y) != background ? 1 : 0;
        }
        return count;
    }
    // Counts exact matches, so a pixel blended at the smoothed edge of a letter belongs to neither
    // colour.
    int Count(int left, int top, int right, int bottom, uint32_t colour) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) count += At(x, y) == colour ? 1 : 0;
        }
        return count;
    }
    // Gives far-anchored items something to reach for. The list keeps its measured size until it
    // is marked dirty, so setting the minimum alone would have no effect after a first paint.
    static void Size(DrawList& list, int width, int height) {
        list.SetMinimumSize(width, height);
        list.MarkDirty();
    }
    MemoryBitmap canvas;
};

TextSpec Text(const char16_t* text, uint32_t colour = 0) {
    TextSpec spec;
    spec.text = text;
    spec.colour = colour;
    return spec;
}

}  // namespace

// The right edge is excluded. Width 7 painted at 3 covers columns 3 to 9 and leaves 10 white, and
// at width 1 the first and last column are the same pixel.
TEST_F(DrawListTest, AFillAnchoredFarReachesTheRightEdgeAtEveryWidth) {
    for (int width : {1, 2, 7, 33, 100, 150}) {
        Reset();
        DrawList list;
        list.AddFill({kWhole, kRed});
        Size(list, width, 10);
        list.Paint(canvas.Context(), 3, 2);
        EXPECT_EQ(At(3, 2), kRed) << width;
        EXPECT_EQ(At(3 + width - 1, 11), kRed) << width;
        EXPECT_EQ(At(3 + width, 5), kWhite) << width;
        EXPECT_EQ(At(3, 12), kWhite) << width;
        EXPECT_EQ(list.Content(), (ContentSize{width, 10}));
    }
}

TEST_F(DrawListTest, CentredOnTheMiddle) {
    for (int width : {40, 41, 100}) {
        Reset();
        DrawList list;
        // In the right coordinate the 20 acts as the width, centred as a whole. For width 41 the
        // middle is 20 and the fill covers columns 10 to 29.
        list.AddFill({{AnchorMiddle | AlignCentre, 0, AnchorMiddle | AlignCentre | 20, 4}, kRed});
        IconHolder icon(LoadIconScaled(nullptr, kFixtureIcon, 16, 16));
        list.AddIcon({icon.Get(), AnchorMiddle | AlignCentre, AnchorMiddle | AlignCentre});
        // The height of 30 puts the vertical middle at 15, so the 16-pixel icon takes rows 7 to
        // 22, which the row counts below check from both sides.
        Size(list, width, 30);
        list.Paint(canvas.Context(), 0, 0);
        const int middle = width / 2;
        EXPECT_EQ(At(middle - 10, 1), kRed) << width;
        EXPECT_EQ(At(middle + 9, 1), kRed) << width;
        EXPECT_EQ(At(middle - 11, 1), kWhite) << width;
        EXPECT_EQ(At(middle + 10, 1), kWhite) << width;
        // The 16-pixel green icon from the middle less 8 to the middle plus 7, both ways.
        EXPECT_EQ(Count(0, 6, width, 7, kGreen), 0) << width;
        EXPECT_EQ(Count(0, 7, width, 8, kGreen), 16) << width;
        EXPECT_EQ(Count(0, 22, width, 23, kGreen), 16) << width;
        EXPECT_EQ(Count(0, 23, width, 24, kGreen), 0) << width;
        EXPECT_EQ(At(middle - 8, 15), kGreen) << width;
        EXPECT_EQ(At(middle + 7, 15), kGreen) << width;
        EXPECT_EQ(At(middle - 9, 15), kWhite) << width;
        EXPECT_EQ(At(middle + 8, 15), kWhite) << width;
    }
}

// An item is drawn when the state holds all the bits of its mask; extra bits do no harm. With mask
// 6, state 0x106 still has both bits, while 4 and 2 have one each and draw nothing.
TEST_F(DrawListTest, MaskedItemsFollowTheStateBits) {
    struct Case {
        uint32_t state;
        bool drawn;
    } const cases[] = {{7, true}, {6, true}, {0x106, true}, {4, false}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        Reset();
        DrawList list;
        list.AddFill({{0, 0, 10, 10}, kBlue});  // mask 0: always
        list.AddFill({{10, 0, 20, 10}, kRed, 6});
        list.SetState(c.state);
        list.Paint(canvas.Context(), 0, 0);
        EXPECT_EQ(At(5, 5), kBlue) << c.state;
        EXPECT_EQ(At(15, 5), c.drawn ? kRed : kWhite) << c.state;
    }
}

TEST_F(DrawListTest, OneSequenceNumberPaintsTheFillBeforeTheText) {
    DrawList list;
    // Added before the fill under the same number, so a list that painted by order of adding would
    // bury the text.
    list.AddText(Text(u"MMMM", 0x000000), 3);
    list.AddFill({kWhole, kBlue}, 3);
    list.Paint(canvas.Context(), 0, 0);
    const ContentSize content = list.Content();
    // Guards the counts below: with an empty content area there would be no text to look for.
    ASSERT_GT(content.width, 10);
    // Covered by the blue fill, the text still shows in black.
    EXPECT_GT(Count(0, 0, content.width, content.height, 0x000000), 10);
    EXPECT_GT(Count(0, 0, content.width, content.height, kBlue), 10);

    // A later sequence number paints over an earlier one whatever the kinds.
    Reset();
    DrawList later;
    later.AddText(Text(u"MMMM", 0x000000), 1);
    later.AddFill({kWhole, kBlue}, 2);
    later.Paint(canvas.Context(), 0, 0);
    // Number 2 lies above number 1, so the fill hides the text completely, although at equal
    // numbers it would have been painted first.
    EXPECT_EQ(Count(0, 0, later.Content().width, later.Content().height, 0x000000), 0);
}

TEST_F(DrawListTest, SequenceNumbersOfAddsAndCopies) {
    DrawList list;
    list.AddFill({{0, 0, 10, 10}, kRed});        // 0
    list.AddFill({{0, 0, 10, 10}, kGreen}, 5);    // kept
    list.AddBox({{0, 0, 10, 10}, kBlue, kBlue});  // 6: on top
    // An item without a number takes the next free one, and a given number moves the counter past
    // itself: 0, then 5, then 6, which leaves 7.
    EXPECT_EQ(list.NextSequence(), 7);
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(At(5, 5), kBlue);

    DrawList copy;
    copy.AddFill({{0, 0, 50, 50}, 0x00FFFF});  // cleared by the copy
    copy.SetState(4);
    copy.CopyItems(list);
    // The copy's counter comes out one above the source's 7, so the two must not be taken as
    // equal.
    EXPECT_EQ(copy.NextSequence(), 8);
    // The state bits belong to the painting list and not to the items: the 4 set before is gone,
    // and the source's state is not what replaces it by accident, as both are 0.
    EXPECT_EQ(copy.State(), 0u);
    EXPECT_EQ(copy.ItemCount(DrawKind::Fill), 2);
    EXPECT_EQ(copy.ItemCount(DrawKind::Box), 1);
    Reset();
    copy.Paint(canvas.Context(), 20, 0);
    EXPECT_EQ(At(25, 5), kBlue);
    // The fill that the copy had before would have covered 20 to 69 across and 0 to 49 down, so a
    // white pixel here shows that it was cleared.
    EXPECT_EQ(At(45, 45), kWhite);

    // Copying clears the target first, so without a check for itself the list would lose its items
    // here.
    copy.CopyItems(copy);  // from itself: nothing changes
    EXPECT_EQ(copy.ItemCount(DrawKind::Fill), 2);

    copy.Clear();
    EXPECT_EQ(copy.NextSequence(), 0);
    EXPECT_EQ(copy.ItemCount(DrawKind::Fill), 0);
    EXPECT_TRUE(copy.IsDirty());
}

TEST_F(DrawListTest, AClearedListIsANewOne) {
    DrawList list;
    list.AddFill({{0, 0, 50, 30}, kRed}, 9);
    list.SetExtraSize(4, 5);
    list.SetMinimumSize(80, 40);
    list.SetState(3);
    list.Paint(canvas.Context(), 0, 0);
    // The fill with the extra size makes 54 by 35, and the minimum raises that to 80 by 40. Each
    // property now differs from its default, so one that Clear forgot would show.
    ASSERT_EQ(list.Content(), (ContentSize{80, 40}));
    list.Clear();
    const DrawList fresh;
    // The cast gives both pointers the same type, which the braced list needs. The fresh list goes
    // through the same checks, so the expected values are really those of a new one.
    for (const DrawList* state : {static_cast<const DrawList*>(&list), &fresh}) {
        EXPECT_EQ(state->Content(), (ContentSize{}));
        EXPECT_EQ(state->ExtraSize(), (ContentSize{}));
        EXPECT_EQ(state->MinimumSize(), (ContentSize{}));
        EXPECT_EQ(state->NextSequence(), 0);
        EXPECT_EQ(state->State(), 0u);
        EXPECT_TRUE(state->IsDirty());
        EXPECT_EQ(state->ItemCount(DrawKind::Fill), 0);
    }
}

TEST_F(DrawListTest, ACopyPaintsAsItsSourceDid) {
    // Items that share a sequence number, added against the paint order, over the first item's
    // default number 0; each covers part of the one below.
    DrawList list;
    list.AddFill({{0, 0, 60, 40}, kRed});  // 0
    list.AddText(Text(u"MMMM", 0x000000), 4);
    list.AddBox({{5, 5, 45, 35}, kGreen, kBlue}, 4);
    // This fill is larger than the box added before it under the same number. If the copy lost the
    // order of kinds and painted by order of adding, the box would disappear beneath it.
    list.AddFill({{2, 2, 50, 38}, kWhite}, 4);
    list.AddLine({kBlue, 0, 20, 60, 20, 3}, 4);
    list.AddFill({{30, 0, 40, 40}, 0x00FFFF});  // 5: over all of them
    DrawList copy;
    copy.CopyItems(list);
    list.Paint(canvas.Context(), 0, 0);
    // A patch of 65 by 45, a little more than the 60 by 40 that the items cover, so drawing past
    // the edge in one of the lists counts as a difference too.
    std::vector<uint32_t> source;
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 65; ++x) source.push_back(At(x, y));
    }
    Reset();
    copy.Paint(canvas.Context(), 0, 0);
    int differing = 0;
    for (int y = 0; y < 45; ++y) {
        // The pixels were stored row by row, 65 to a row, which is what the index undoes.
        for (int x = 0; x < 65; ++x) differing += At(x, y) != source[y * 65 + x] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    // Every colour is still somewhere: nothing painted over what it should have lain under.
    for (uint32_t colour : {kRed, kGreen, kBlue, kWhite, 0x00FFFFu, 0x000000u}) {
        EXPECT_GT(Count(0, 0, 65, 45, colour), 0) << std::hex << colour;
    }
}

TEST_F(DrawListTest, LayoutMeasuresItemsWithExtraAndMinimumSizes) {
    DrawList list;
    list.AddFill({{0, 0, 50, 30}, kRed});
    // The minimum works on each axis by itself: 80 beats the measured 50, but 20 does not beat 30.
    list.SetMinimumSize(80, 20);
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(list.Content(), (ContentSize{80, 30}));
    EXPECT_FALSE(list.IsDirty());

    list.SetExtraSize(10, 5);
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(list.Content(), (ContentSize{80, 30})) << "a size change waits for MarkDirty";
    list.MarkDirty();
    list.Paint(canvas.Context(), 0, 0);
    // The extra is added to the measured size before the minimum is applied. The width of 50 + 10
    // stays below 80 and becomes 80, while 30 + 5 gives 35.
    EXPECT_EQ(list.Content(), (ContentSize{80, 35}));

    // A text at y -5 counts as 0: its height plus one.
    FontHolder font;
    // Measures the same string in the default font at run time, so the expectation holds whatever
    // font size the machine uses.
    ASSERT_TRUE(font.Create(canvas.Context(), u"", TextFontCache::DefaultHeight(), 0, false, false, false));
    const int32_t textWidth = font.TextWidth(nullptr, u"Ay\rAy", true);
    const int32_t textHeight = font.TextHeight(nullptr, u"Ay\rAy", true);
    font.Release();
    DrawList text;
    TextSpec spec = Text(u"Ay\rAy");
    spec.x = 6;
    spec.y = Negative | 5;
    text.AddText(spec);
    text.Paint(canvas.Context(), 0, 0);
    // The width is the x of 6, the text and 4 pixels more. Had the y of -5 been counted as it
    // stands, the height would come out 5 lower.
    EXPECT_EQ(text.Content(), (ContentSize{6 + textWidth + 4, textHeight + 1}));
}

TEST_F(DrawListTest, TheGradientComesFromItsCacheWhileTheSizeStays) {
    const uint32_t tl = 0x0000FF, tr = 0x00FF00, bl = 0xFF0000, br = 0x000000;
    DrawList list;
    list.AddGradient({kWhole, tl, tr, bl, br});
    Size(list, 20, 10);
    list.Paint(canvas.Context(), 0, 0);
    const MemoryBitmap& cache = list.GradientCache(0);
    ASSERT_FALSE(cache.IsEmpty());
    // Remembered to tell later whether the second paint used the same bitmap or made a new one.
    const HBITMAP first = cache.Bitmap();
    EXPECT_EQ(cache.Width(), 20);

    // The cache is drawn over 0, 0, 20, 10 with both edges included; the bitmap holds 20 x 10 of
    // it. Rows are GradientFill rectangles 21 pixels wide.
    auto similar = [](uint32_t drawn, uint32_t computed) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((drawn >> shift) & 0xFF) - static_cast<int>((computed >> shift) & 0xFF);
            // One step of difference per channel is allowed, since the platform's rounding and the
            // computed blend need not agree exactly.
            if (d > 1 || d < -1) return false;
        }
        return true;
    };
    auto expected = [&](int x, int y) {
        // The left and right edges are blended downwards first, then across between them. At 19, 0
        // that is 19/21 of the way from red to green, about 24 red and 231 green, so the far
        // colour is not quite reached.
        return BlendColour(BlendColour(tl, bl, y, 10), BlendColour(tr, br, y, 10), x, 21);
    };
    for (const POINT p : {POINT{0, 0}, POINT{19, 0}, POINT{0, 9}, POINT{19, 9}, POINT{10, 5}}) {
        EXPECT_TRUE(similar(At(p.x, p.y), expected(p.x, p.y)))
            << p.x << "," << p.y << ": " << std::hex << At(p.x, p.y) << " for " << expected(p.x, p.y);
    }
    EXPECT_EQ(At(20, 5), kWhite);

    Reset();
    // Another origin at the same size: the cache does not depend on where it is painted, so the
    // bitmap must be the old one.
    list.Paint(canvas.Context(), 30, 0);
    EXPECT_EQ(list.GradientCache(0).Bitmap(), first);
    EXPECT_TRUE(similar(At(30, 0), tl));

    Size(list, 40, 10);
    list.Paint(canvas.Context(), 0, 0);
    // The new width shows the rebuild. The handle would prove less, since the system may hand out
    // a freed value again.
    EXPECT_EQ(list.GradientCache(0).Width(), 40);

    DrawList once;
    GradientSpec spec{kWhole, tl, tr, bl, br};
    // Trades the cache for memory: the gradient is painted once and its bitmap is released, so a
    // further paint has to make it again.
    spec.releaseAfterPaint = true;
    once.AddGradient(spec);
    Size(once, 20, 10);
    once.Paint(canvas.Context(), 0, 0);
    EXPECT_TRUE(once.GradientCache(0).IsEmpty());
}

TEST_F(DrawListTest, TheNoColourLeavesTheBackground) {
    DrawList list;
    list.AddFill({{0, 0, 20, 20}, kNoColour});
    // The colours of the inside and the outline count separately, so a box without a fill still
    // draws its edge, here at columns 30 and 49.
    list.AddBox({{30, 0, 50, 20}, kNoColour, kRed});
    list.AddFrame({{60, 0, 80, 20}, kNoColour});
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(Ink(0, 0, 20, 20), 0);
    EXPECT_EQ(At(40, 10), kWhite);  // inside the box
    EXPECT_EQ(At(30, 10), kRed);    // its outline
    EXPECT_EQ(At(49, 10), kRed);
    EXPECT_EQ(Ink(60, 0, 80, 20), 0);
}

TEST_F(DrawListTest, APictureOfZeroSizeDrawsNothing) {
    // The far anchors and the missing minimum size leave the content at 0 by 0, and the shapes
    // then have no pixel to cover. An outline or a frame must not appear at the origin either.
    DrawList none;
    none.AddFill({kWhole, kRed});
    none.AddGradient({kWhole, kRed, kGreen, kBlue, kRed});
    none.AddBox({kWhole, kRed, kRed, 0, 3});
    none.AddFrame({kWhole, kRed});
    none.Paint(canvas.Context(), 10, 10);
    EXPECT_EQ(none.Content(), (ContentSize{0, 0}));
    EXPECT_TRUE(none.GradientCache(0).IsEmpty());
    EXPECT_EQ(Ink(0, 0, 160, 60), 0);
}

TEST_F(DrawListTest, BoxesFramesAndLines) {
    DrawList list;
    list.AddBox({{0, 0, 20, 20}, kGreen, kRed});
    list.AddBox({{30, 0, 50, 20}, kGreen, kRed, 0, 10});  // rounded
    list.AddFrame({{60, 0, 80, 20}, kBlue});
    // A width of 0 still draws a line of one pixel, on row 5 alone.
    list.AddLine({kRed, 90, 5, 110, 5, 0});
    list.AddLine({kBlue, 90, 10, 110, 10, 3});
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(10, 10), kGreen);
    EXPECT_EQ(At(30, 0), kWhite);  // the rounded corner is cut
    EXPECT_EQ(At(40, 0), kRed);
    EXPECT_EQ(At(40, 10), kGreen);
    EXPECT_EQ(At(60, 10), kBlue);
    EXPECT_EQ(At(70, 10), kWhite);
    EXPECT_EQ(At(95, 5), kRed);
    EXPECT_EQ(At(95, 4), kWhite);
    EXPECT_EQ(At(110, 5), kWhite);  // the end point is not drawn
    // Width 3 lies evenly around the line's own row 10, so rows 9 and 11 are coloured as well.
    EXPECT_EQ(At(95, 9), kBlue);
    EXPECT_EQ(At(95, 11), kBlue);
}

TEST_F(DrawListTest, ImagesFromEverySourceAreDrawnUpright) {
    const std::vector<uint8_t> file =
        bmp::Encode(6, 4, [](int, int y) { return y == 0 ? kRed : kBlue; });
    MemoryBitmap memory;
    ASSERT_TRUE(memory.LoadFromMemory(file.data(), file.size()));
    // A separate bitmap that the test owns, so that it can be deleted before the first paint.
    HBITMAP platformBitmap = static_cast<HBITMAP>(CopyImage(memory.Bitmap(), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(platformBitmap, nullptr);

    DrawList list;
    list.AddImage({.x = 0, .y = 0, .bytes = file.data(), .byteCount = file.size()});
    list.AddImage({.x = 10, .y = 0, .bitmap = platformBitmap});
    list.AddImage({.x = 20, .y = 0, .memory = &memory});
    // Aligned by its end to the far edge: the content is 40 wide and the image 6, so it starts at
    // 34.
    list.AddImage({.x = AnchorFar | AlignEnd, .y = 0, .bytes = file.data(), .byteCount = file.size()});
    DeleteObject(platformBitmap);
    memory.Release();  // the list holds its own copies
    Size(list, 40, 10);
    for (int paint = 0; paint < 2; ++paint) {  // encoded bytes decode again at every paint
        Reset();
        list.Paint(canvas.Context(), 0, 0);
        EXPECT_EQ(list.Content(), (ContentSize{40, 10}));
        for (int x : {0, 10, 20, 34}) {
            // Red is the top row and blue the rows below it, so an image drawn upside down would
            // fail at both ends.
            EXPECT_EQ(At(x, 0), kRed) << x;
            EXPECT_EQ(At(x + 5, 3), kBlue) << x;
            EXPECT_EQ(At(x + 6, 3), kWhite) << x;
            EXPECT_EQ(At(x, 4), kWhite) << x;
        }
    }
}

TEST_F(DrawListTest, AnImageFromPngBytesIsDrawnUpright) {
    png::Image image{7, 5, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // 0x00RRGGBB: the top row red with a green last pixel, the rest blue.
            image.pixels.push_back(y == 0 ? (x == 6 ? 0x00FF00u : 0xFF0000u) : 0x0000FFu);
        }
    }
    // The encoder takes red in the high byte, the reverse of the canvas, so the first row's
    // 0xFF0000 must come back as kRed.
    const std::vector<uint8_t> file = png::Encode(image);
    ASSERT_FALSE(file.empty());
    DrawList list;
    list.AddImage({.x = 3, .y = 2, .bytes = file.data(), .byteCount = file.size()});
    list.Paint(canvas.Context(), 0, 0);
    // The position adds to the image's 7 by 5: 3 + 7 across and 2 + 5 down.
    EXPECT_EQ(list.Content(), (ContentSize{10, 7}));
    EXPECT_EQ(At(3, 2), kRed);
    // The one green pixel sits at the right end of the top row, which would tell a mirrored image
    // from a true one.
    EXPECT_EQ(At(9, 2), kGreen);
    EXPECT_EQ(At(5, 6), kBlue);
    EXPECT_EQ(At(10, 2), kWhite);
    EXPECT_EQ(At(3, 7), kWhite);
}

TEST_F(DrawListTest, BadImageBytesDrawNothing) {
    const uint8_t seven[7] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A};
    std::vector<uint8_t> corrupt = bmp::Encode(4, 4, [](int, int) { return kRed; });
    corrupt[2] = corrupt[3] = corrupt[4] = corrupt[5] = 0xFF;  // a file size beyond the bytes
    corrupt.resize(30);
    DrawList list;
    list.AddImage({.x = 0, .y = 0, .bytes = seven, .byteCount = sizeof seven});
    list.AddImage({.x = 10, .y = 0, .bytes = corrupt.data(), .byteCount = corrupt.size()});
    list.AddImage({.x = 20, .y = 0});  // no source at all
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(Ink(0, 0, 160, 60), 0);
    // An image that cannot be decoded has no size, but its position is still measured: the
    // furthest x is 20 and no item has a height.
    EXPECT_EQ(list.Content(), (ContentSize{20, 0}));
}

TEST_F(DrawListTest, IconsAndTheirDestroyAfterPaint) {
    IconHolder icon(LoadIconScaled(nullptr, kFixtureIcon, 16, 16));
    ASSERT_NE(icon.Get(), nullptr);
    DrawList list;
    list.AddIcon({icon.Get(), 0, 0});
    list.AddIcon({icon.Get(), 20, 0, 0, true});
    // Loading fails here and the list is given no icon. It draws nothing at 40, which still sets
    // the content's width, as the icon before it ends at 36.
    list.AddIcon({LoadIconScaled(nullptr, kMissingResource, 16, 16), 40, 0});
    icon.Release();  // the list has its own copies
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(At(8, 8), kGreen);
    EXPECT_EQ(At(28, 8), kGreen);
    EXPECT_EQ(Ink(40, 0, 160, 60), 0);
    // An icon that could not be loaded draws nothing, but its position still counts.
    EXPECT_EQ(list.Content(), (ContentSize{40, 16}));
    Reset();
    // The second paint tells the two kinds apart: the plain icon is drawn again, while the one
    // marked for destruction was given up after the first paint.
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(At(8, 8), kGreen);
    EXPECT_EQ(Ink(20, 0, 160, 60), 0);
}

TEST_F(DrawListTest, TextsAreShortenedToTheirMaximumWidthAndAnchored) {
    DrawList list;
    TextSpec wide = Text(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // The text is cut to fit 50 pixels before it is measured. At its full length it would widen
    // the content past the 100 set below.
    wide.maxWidth = 50;
    list.AddText(wide);
    TextSpec right = Text(u"MM", kRed);
    right.x = AnchorFar | AlignEnd;
    right.y = 30;
    list.AddText(right);
    Size(list, 100, 50);
    list.Paint(canvas.Context(), 0, 0);
    EXPECT_EQ(list.Content(), (ContentSize{100, 50})) << "measured as shortened";
    EXPECT_GT(Ink(0, 0, 50, 20), 0);
    EXPECT_EQ(Ink(50, 0, 160, 20), 0);
    // The second text ends at the right edge of the content.
    EXPECT_GT(Ink(80, 30, 100, 50), 0);
    EXPECT_EQ(Ink(0, 30, 70, 50), 0);
    EXPECT_EQ(Ink(100, 0, 160, 60), 0);
}

TEST_F(DrawListTest, PaintingPutsTheContextBack) {
    HDC dc = canvas.Context();
    // A colour and a mode unlike those a text is painted with, so that a setting left behind by
    // Paint is noticed.
    SetTextColor(dc, 0x010203);
    SetBkMode(dc, OPAQUE);
    const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    // The items between them select a font, a brush and a pen. The old objects must be back at the
    // end, as the platform does not properly delete an object still selected into a context.
    DrawList list;
    list.AddText(Text(u"one", kRed));
    list.AddBox({{0, 0, 20, 20}, kGreen, kRed, 0, 4});
    list.AddText(Text(u"two", kBlue));
    list.AddLine({kRed, 0, 0, 10, 10, 2});
    list.Paint(dc, 0, 0);
    EXPECT_EQ(GetTextColor(dc), 0x010203u);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    list.Paint(nullptr, 0, 0);  // nowhere to paint: nothing happens
}

TEST_F(DrawListTest, ListsGiveBackEveryObject) {
    const std::vector<uint8_t> file = bmp::Encode(4, 4, [](int, int) { return kRed; });
    IconHolder icon(LoadIconScaled(nullptr, kFixtureIcon, 16, 16));
    // One round of a list's life with each kind of item: painted, copied after painting, moved
    // into a new list, moved back by assignment and cleared. Whatever the lists still own goes
    // when they leave the scope.
    auto cycle = [&] {
        DrawList list;
        list.AddFill({kWhole, kRed});
        list.AddBox({{0, 0, 10, 10}, kGreen, kBlue, 0, 3});
        list.AddFrame({{0, 0, 10, 10}, kBlue, true});
        list.AddGradient({kWhole, 1, 2, 3, 4});
        list.AddImage({.x = 0, .y = 0, .bytes = file.data(), .byteCount = file.size()});
        list.AddLine({kRed, 0, 0, 5, 5, 2});
        list.AddIcon({icon.Get(), 0, 0});
        list.AddIcon({icon.Get(), 0, 0, 0, true});
        list.AddText(Text(u"text"));
        list.AddText(Text(u"bold"));
        Size(list, 30, 20);
        list.Paint(canvas.Context(), 0, 0);
        DrawList copy;
        copy.CopyItems(list);
        copy.Paint(canvas.Context(), 0, 0);
        DrawList moved = std::move(copy);
        moved.Paint(canvas.Context(), 0, 0);
        copy = std::move(moved);
        list.Clear();
    };
    // A first round before counting, so that objects made once and kept for later use are not
    // taken for a leak.
    cycle();
    const GuiResources before = CountGuiResources();
    // Thirty rounds, so an object lost once in a round shows as a difference of 30.
    for (int i = 0; i < 30; ++i) cycle();
    EXPECT_EQ(CountGuiResources(), before);
}
