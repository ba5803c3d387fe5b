// Where the tooltip window goes, for targets in the middle, near the top and near the right edge.
#include "toolkit/tool_tip_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolTipPlacement, AboveBelowNearTheMouseAndInsideTheRightEdge) {
    struct Case {
        const char* name;
        ToolTipPlacement in;
        int32_t x, y;
    } cases[] = {
        // 200 × 30 window; desktop 1280 wide.
        {"above the target", {200, 30, 500, 520, true, 600, 510, 1280}, 600, 468},
        // Mouse 49 pixels into a tall target: the tooltip follows the mouse up.
        {"mouse deep in a tall target", {200, 30, 500, 700, true, 600, 549, 1280}, 600, 469},
        {"mouse 48 pixels in", {200, 30, 500, 700, true, 600, 548, 1280}, 600, 468},
        {"near the top: below the target", {200, 30, 5, 25, true, 600, 10, 1280}, 600, 26},
        // Below a tall target whose bottom is far under the mouse: 50 under the mouse instead.
        {"near the top, mouse 51 above the bottom", {200, 30, 5, 100, true, 600, 50, 1280}, 600, 100},
        {"near the top, mouse 50 above the bottom", {200, 30, 5, 100, true, 600, 51, 1280}, 600, 101},
        {"right edge", {200, 30, 500, 520, true, 1200, 510, 1280}, 1080, 468},
        {"exactly at the right edge", {200, 30, 500, 520, true, 1080, 510, 1280}, 1080, 468},
        // A forced position: the mouse is not consulted, y is the forced y.
        {"forced", {200, 30, 300, 301, false, 40, 0, 1280}, 40, 268},
        {"forced near the top", {200, 30, 10, 11, false, 40, 900, 1280}, 40, 12},
        {"zero size", {0, 0, 500, 520, true, 600, 510, 1280}, 600, 498},
    };
    for (const Case& c : cases) {
        const ToolTipOrigin origin = PlaceToolTip(c.in);
        EXPECT_EQ(origin.x, c.x) << c.name;
        EXPECT_EQ(origin.y, c.y) << c.name;
    }
}

TEST(ToolTipPlacement, FramedTooltipsGetWiderMargins) {
    EXPECT_EQ(ToolTipExtraSize(1).width, 8);
    EXPECT_EQ(ToolTipExtraSize(1).height, 10);
    EXPECT_EQ(ToolTipExtraSize(0).width, 2);
    EXPECT_EQ(ToolTipExtraSize(0).height, 4);
}

}  // namespace
