/*
 * Draws gradients and brush fills into memory bitmaps and compares the pixels read back with
 * expected colours, mostly computed by BlendColour. The gradient tests share a fixture whose 40 by
 * 30 canvas is first filled with one background colour, so pixels outside the gradient can be
 * checked as untouched. Gradients with one colour per column or row must match exactly, while four
 * different corners are allowed a difference of one per channel. The last test covers BrushHolder
 * on its own small canvas, including what it leaves selected in the context.
 */
#include "toolkit/win32/gradient.h"

#include <gtest/gtest.h>

#include "support/gui_resources.h"
#include "toolkit/gradient_plan.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/memory_bitmap.h"

namespace {

constexpr uint32_t kBackground = 0x123456;

class GradientTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.Create(nullptr, 40, 30));
        BrushHolder brush;
        brush.Set(kBackground);
        canvas.Fill(brush.Brush());
    }
    uint32_t At(int x, int y) const { return PixelAt(canvas.Context(), x, y); }
    MemoryBitmap canvas;
};

// One channel of a drawn pixel may differ by one from the computed colour: GradientFill
// interpolates its 16-bit channels itself.
bool Near(uint32_t drawn, uint32_t computed) {
    // Channels are compared one by one, since a difference of one in the top channel would be
    // 0x10000 in the packed value. Signed values keep the subtractions below from wrapping.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((drawn >> shift) & 0xFF);
        const int b = static_cast<int>((computed >> shift) & 0xFF);
        if (a - b > 1 || b - a > 1) return false;
    }
    return true;
}

}  // namespace

TEST_F(GradientTest, ColumnsAcrossWithTheEdgesIncluded) {
    const uint32_t left = 0x000000, right = 0x0000F0;
    // The left corners share one colour and so do the right ones, so each column is uniform. The
    // channel rises by 240 over ten steps, exactly 24 per column: x = 10 gets 120, with no
    // rounding involved.
    Gradient(canvas.Context(), 5, 4, 15, 20, left, right, left, right);
    for (int x = 5; x <= 15; ++x) {
        const uint32_t expected = BlendColour(left, right, x - 5, 10);
        EXPECT_EQ(At(x, 4), expected) << x;
        EXPECT_EQ(At(x, 20), expected) << x;  // the bottom edge is included
    }
    // One pixel beyond each of the four sides must be untouched.
    EXPECT_EQ(At(4, 10), kBackground);
    EXPECT_EQ(At(16, 10), kBackground);
    EXPECT_EQ(At(10, 3), kBackground);
    EXPECT_EQ(At(10, 21), kBackground);
}

TEST_F(GradientTest, FourCornersGiveTheComputedCornerAndMiddleColours) {
    // COLORREF keeps red in the low byte, so the corners are red, green, blue and white.
    const uint32_t tl = 0x0000FF, tr = 0x00FF00, bl = 0xFF0000, br = 0xFFFFFF;
    Gradient(canvas.Context(), 0, 0, 20, 10, tl, tr, bl, br);
    // Each row is one GradientFill over 21 pixels whose right end is excluded, so its last
    // pixel is 20/21 of the way to the right colour.
    EXPECT_TRUE(Near(At(0, 0), tl)) << std::hex << At(0, 0);
    EXPECT_TRUE(Near(At(20, 0), BlendColour(tl, tr, 20, 21))) << std::hex << At(20, 0);
    EXPECT_TRUE(Near(At(0, 10), bl)) << std::hex << At(0, 10);
    EXPECT_TRUE(Near(At(20, 10), BlendColour(bl, br, 20, 21))) << std::hex << At(20, 10);
    // The middle is computed in two steps: first both ends of row 5, then 10/21 of the way between
    // them. The divisor is 10 downwards because rows 0 to 10 include both ends, but 21 across
    // because the right end is excluded.
    const uint32_t rowLeft = BlendColour(tl, bl, 5, 10);
    const uint32_t rowRight = BlendColour(tr, br, 5, 10);
    const uint32_t middle = BlendColour(rowLeft, rowRight, 10, 21);
    EXPECT_TRUE(Near(At(10, 5), middle)) << std::hex << At(10, 5) << " computed " << middle;
    EXPECT_EQ(At(21, 5), kBackground);
    EXPECT_EQ(At(10, 11), kBackground);
}

TEST_F(GradientTest, EqualRowColoursAreLines) {
    // Each row has one colour: top to bottom, red to blue.
    const uint32_t top = 0x0000FF, bottom = 0xFF0000;
    Gradient(canvas.Context(), 2, 2, 30, 12, top, top, bottom, bottom);
    // Both ends of every row are compared exactly, without the tolerance. Row 7 is halfway, 5
    // steps of 10.
    for (int y = 2; y <= 12; ++y) {
        const uint32_t expected = BlendColour(top, bottom, y - 2, 10);
        EXPECT_EQ(At(2, y), expected) << y;
        EXPECT_EQ(At(30, y), expected) << y;
    }
}

TEST_F(GradientTest, DegenerateInputDrawsNothing) {
    // The right edge lies left of the left one here, and in the next call the bottom lies above
    // the top. The colours differ in kind too: uniform columns first, then four corners that need
    // blending both ways.
    Gradient(canvas.Context(), 20, 0, 10, 10, 0, 0xFF, 0, 0xFF);
    Gradient(canvas.Context(), 0, 20, 10, 10, 0, 0xFF, 0xFF00, 0xFF);
    Gradient(nullptr, 0, 0, 10, 10, 0, 0xFF, 0xFF00, 0xFF);
    // Every third pixel is enough, because a rectangle drawn with swapped edges would be far wider
    // than the gaps.
    for (int y = 0; y < 30; y += 3) {
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
    }
}

TEST_F(GradientTest, GivesBackItsPens) {
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 20; ++i) {
        // The edges are inclusive, so 39 and 29 cover the whole canvas. The two calls use uniform
        // columns and then differing corners, so the count covers both kinds of gradient.
        Gradient(canvas.Context(), 0, 0, 39, 29, 0, 0xFF, 0, 0xFF);
        Gradient(canvas.Context(), 0, 0, 39, 29, 0, 0xFF, 0xFF00, 0xFF);
    }
    EXPECT_EQ(CountGuiResources(), before);
}

TEST(BrushHolder, SolidBrushesFillAndTheNoColourBrushLeavesTheBackground) {
    MemoryBitmap canvas;
    ASSERT_TRUE(canvas.Create(nullptr, 4, 4));
    BrushHolder brush;
    brush.Set(0x00C0FF);
    canvas.Fill(brush.Brush());
    EXPECT_EQ(PixelAt(canvas.Context(), 3, 3), 0x00C0FFu);
    brush.Set(kNoColour);
    // No colour is represented by a stock brush that paints nothing, so the fill below leaves the
    // earlier colour in place.
    EXPECT_EQ(brush.Brush(), GetStockObject(NULL_BRUSH));
    canvas.Fill(brush.Brush());
    EXPECT_EQ(PixelAt(canvas.Context(), 3, 3), 0x00C0FFu);

    // Selected into a context, it is what Rectangle fills with, until released.
    HGDIOBJ original = GetCurrentObject(canvas.Context(), OBJ_BRUSH);
    brush.Set(0x0000FF, canvas.Context());
    EXPECT_EQ(GetCurrentObject(canvas.Context(), OBJ_BRUSH), brush.Brush());
    // GDI objects should not be deleted while selected, so the context must have its original
    // brush back once the holder lets go.
    brush.Release();
    EXPECT_EQ(GetCurrentObject(canvas.Context(), OBJ_BRUSH), original);

    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 50; ++i) {
        BrushHolder cycle;
        // Each round goes from a selected solid brush to the stock brush and then to a solid one
        // set without a context. After 50 rounds neither a brush handle nor a selection may be
        // left over.
        cycle.Set(static_cast<uint32_t>(i), canvas.Context());
        cycle.Set(kNoColour, canvas.Context());
        cycle.Set(0xFF00FF);
    }
    EXPECT_EQ(CountGuiResources(), before);
    EXPECT_EQ(GetCurrentObject(canvas.Context(), OBJ_BRUSH), original);
}
