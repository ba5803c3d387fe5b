/*
 * Checks how a gradient rectangle is broken into strokes. PlanGradient takes inclusive edges and
 * four corner colours in the order top left, top right, bottom left, bottom right. When both left
 * corners match and both right corners match it plans one line per column; otherwise it goes row
 * by row, blending down the two side edges. The blending between corners follows the rule tested
 * on BlendColour, and stroke ends lie one past the last pixel.
 */
#include "toolkit/gradient_plan.h"

#include <gtest/gtest.h>

namespace {

using Kind = GradientStroke::Kind;

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which would not see it inside the
// unnamed namespace. The closing std::dec matters because std::hex stays in force on the stream.
void PrintTo(const GradientStroke& s, std::ostream* out) {
    *out << (s.kind == Kind::Line ? "line " : "row ") << s.x1 << "," << s.y1 << " " << s.x2 << ","
         << s.y2 << std::hex << " 0x" << s.colour << " 0x" << s.colour2 << std::dec;
}

TEST(GradientPlan, BlendsEachByteChannelTruncatingTowardZero) {
    struct Case {
        uint32_t from, to;
        int32_t step, span;
        uint32_t colour;
    } const cases[] = {
        {0x0000FF, 0x000000, 1, 3, 0x0000AA},  // 255 - 255/3 = 170
        {0x000000, 0x0000FF, 1, 3, 0x000055},  // 255/3 = 85
        {0x0000FF, 0x000000, 2, 3, 0x000055},  // 255 - 510/3 = 85
        {0x000010, 0x000000, 1, 3, 0x00000B},  // 16 - 16/3 (5, not 6) = 11
        {0xFFFEFE, 0xF0E5E4, 0, 10, 0xFFFEFE},
        {0xFFFEFE, 0xF0E5E4, 10, 10, 0xF0E5E4},
        {0xFFFEFE, 0xF0E5E4, 5, 10, 0xF8F2F1},  // blue -7.5 and green -12.5 truncate to -7, -12
        {0x00FF00, 0xFF00FF, 1, 2, 0x7F807F},   // channels do not borrow from each other
        {0xFF123456, 0x00123456, 1, 2, 0x123456},  // the high byte is no channel
    };
    // Each channel is from + (to - from) * step / span, with the change truncated before it is
    // added. For 0xFE to 0xE5 at 5/10 that is -125 / 10 = -12, giving 0xF2.
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColour(c.from, c.to, c.step, c.span), c.colour)
            << std::hex << c.from << " to " << c.to << " at " << c.step << "/" << c.span;
    }
}

TEST(GradientPlan, EqualLeftAndRightCornersDrawOneLinePerColumn) {
    // Columns 10 to 13 span 3 steps, so the colour rises by 255 / 3 = 0x55 each and the last
    // column reaches the right colour exactly.
    const auto strokes = PlanGradient(10, 5, 13, 8, {0x000000, 0x0000FF, 0x000000, 0x0000FF});
    const std::vector<GradientStroke> expected = {
        {Kind::Line, 10, 5, 10, 9, 0x000000, 0x000000},
        {Kind::Line, 11, 5, 11, 9, 0x000055, 0x000055},
        {Kind::Line, 12, 5, 12, 9, 0x0000AA, 0x0000AA},
        {Kind::Line, 13, 5, 13, 9, 0x0000FF, 0x0000FF},
    };
    EXPECT_EQ(strokes, expected);
}

TEST(GradientPlan, FourEqualCornersAreLinesOnly) {
    const uint32_t c = 0x336699;
    const auto strokes = PlanGradient(0, 0, 4, 2, {c, c, c, c});
    // Equal corners satisfy the column rule as well, hence 5 columns for x 0 to 4 rather than 3
    // rows.
    ASSERT_EQ(strokes.size(), 5u);
    for (const GradientStroke& s : strokes) {
        EXPECT_EQ(s.kind, Kind::Line);
        EXPECT_EQ(s.colour, c);
    }
}

TEST(GradientPlan, OtherwiseRowsFromTheLeftToTheRightEdgeColour) {
    // Tooltip body: top colours equal left and right, so each row is a line of its colour.
    const auto body = PlanGradient(0, 0, 9, 2, {0xFFFEFE, 0xFFFEFE, 0xF0E5E4, 0xF0E5E4});
    const std::vector<GradientStroke> bodyRows = {
        {Kind::Line, 0, 0, 10, 0, 0xFFFEFE, 0xFFFEFE},
        {Kind::Line, 0, 1, 10, 1, 0xF8F2F1, 0xF8F2F1},
        {Kind::Line, 0, 2, 10, 2, 0xF0E5E4, 0xF0E5E4},
    };
    EXPECT_EQ(body, bodyRows);

    // Here the two ends of each row differ in colour, so the strokes are of kind Row and carry
    // both colours. With two rows the span is 1, and each row takes its corners' colours
    // unblended.
    const auto fourCorners = PlanGradient(2, 3, 7, 4, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000});
    const std::vector<GradientStroke> rows = {
        {Kind::Row, 2, 3, 8, 4, 0x0000FF, 0x00FF00},
        {Kind::Row, 2, 4, 8, 5, 0xFF0000, 0x000000},
    };
    EXPECT_EQ(fourCorners, rows);
}

TEST(GradientPlan, DegenerateRectangles) {
    // The two corner sets reach both branches: across is planned by columns, down by rows. Each
    // must give nothing when either pair of edges is reversed.
    const GradientCorners across{1, 2, 1, 2};
    const GradientCorners down{1, 1, 2, 2};
    EXPECT_TRUE(PlanGradient(5, 0, 4, 10, across).empty());
    EXPECT_TRUE(PlanGradient(0, 5, 10, 4, across).empty());
    EXPECT_TRUE(PlanGradient(0, 5, 10, 4, down).empty());
    EXPECT_TRUE(PlanGradient(5, 0, 4, 10, down).empty());
    // A single column or row divides by 1, not by 0.
    EXPECT_EQ(PlanGradient(3, 0, 3, 0, across),
              (std::vector<GradientStroke>{{Kind::Line, 3, 0, 3, 1, 1, 1}}));
    EXPECT_EQ(PlanGradient(0, 3, 0, 3, down),
              (std::vector<GradientStroke>{{Kind::Line, 0, 3, 1, 3, 1, 1}}));
}
