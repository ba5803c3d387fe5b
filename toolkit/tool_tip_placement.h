#pragma once
// Where a tooltip window goes: above what it explains, below it when there is no room above,
// kept near the mouse, and inside the desktop's right edge.
#include <cstdint>

struct ToolTipPlacement {
    int32_t width = 0;   // the window's size
    int32_t height = 0;
    // The screen span of what the tooltip explains: the target window, the hot rectangle, or
    // for a forced position the forced y and the pixel below it.
    int32_t anchorTop = 0;
    int32_t anchorBottom = 0;
    // The mouse is consulted except for a forced position, whose x stands in mouseX.
    bool mouseConsulted = true;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t desktopRight = 0;
};

struct ToolTipOrigin {
    int32_t x = 0;
    int32_t y = 0;
};

ToolTipOrigin PlaceToolTip(const ToolTipPlacement& placement);

// The margins a tooltip's body gets around its content: wider for the framed style.
struct ToolTipMargins {
    int32_t width = 0;
    int32_t height = 0;
};
ToolTipMargins ToolTipExtraSize(uint32_t style);
