/*
 * Computes a tooltip's top left corner from its anchor, then corrects it for the mouse, the top of
 * the screen and the desktop's right edge.
 */
#include "toolkit/tool_tip_placement.h"

namespace {

// Gaps between the tooltip and the mouse, so that the pointer never covers the text.
constexpr int32_t kAboveMouseGap = 50;
constexpr int32_t kMouseDepthForAbove = 48;
constexpr int32_t kBelowMouseGap = 50;
constexpr int32_t kMouseHeightForBelow = 51;

}  // namespace

ToolTipOrigin PlaceToolTip(const ToolTipPlacement& p) {
    ToolTipOrigin origin;
    origin.y = p.anchorTop - p.height - 2;
    // Anchor top 100, height 20 and mouse at 160: y starts at 78, and as 60 exceeds 48 it becomes
    // 160 - 20 - 50 = 90.
    if (p.mouseConsulted && origin.y < p.mouseY && p.mouseY - p.anchorTop > kMouseDepthForAbove)
        origin.y = p.mouseY - p.height - kAboveMouseGap;
    if (origin.y < 0) {
        origin.y = p.anchorBottom + 1;
        if (p.mouseConsulted && origin.y - p.mouseY >= kMouseHeightForBelow)
            origin.y = p.mouseY + kBelowMouseGap;
    }
    origin.x = p.mouseX;
    if (origin.x + p.width > p.desktopRight) origin.x = p.desktopRight - p.width;
    return origin;
}

ToolTipMargins ToolTipExtraSize(uint32_t style) {
    return style == 1 ? ToolTipMargins{8, 10} : ToolTipMargins{2, 4};
}
