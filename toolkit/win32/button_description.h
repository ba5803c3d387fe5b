#pragma once
// What creates a toolkit button: its place, texts, behaviour, and the colours and icon its
// pictures are drawn from.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/button_look.h"
#include "toolkit/win32/brush_holder.h"

// The icon every look of the button shows, reduced from the size it is loaded at.
struct ButtonIconSpec {
    int32_t resourceId = 0;          // 0: no icon
    int32_t hotResourceId = 0;       // 0: the hot look shows resourceId
    int32_t disabledResourceId = 0;  // 0: the disabled look shows resourceId
    int32_t loadSize = 0;            // loaded as a square of this side
    IconScale scale;                 // shown at loadSize × scale
};

struct ButtonSpec {
    // In the host window's client coordinates.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::u16string text;     // the window's own text, which the pictures do not show
    std::u16string toolTip;  // empty: no tooltip
    // The button_style flags; unset: those the looks below give (StyleForLooks).
    std::optional<uint32_t> style;
    // The picture behind the button, read at the button's position; null: the button face colour.
    HBITMAP background = nullptr;
    // The pop-up menu: the first sub-menu of the given handle, else of the menu resource; neither
    // for a plain button. The handle stays the caller's.
    uint16_t menuId = 0;
    HMENU menu = nullptr;
    // Where the icon and menu resources are; null: the process's module.
    HMODULE module = nullptr;

    uint32_t backgroundColour = 0;
    uint32_t hotColour = 0;
    uint32_t pressedColour = 0;
    uint32_t focusColour = 0;
    uint32_t borderColour = kNoColour;  // kNoColour: no border
    int32_t cornerSize = 0;             // 0: square corners
    bool disabledLook = false;
    bool noFocusLook = false;
    ButtonIconSpec icon;
    std::u16string label;  // drawn centred after the icon; empty: none
};

// The settings panel's help button at (x, y): a flat square on the button face, light grey when
// hot, darker when pressed, outlined in blue when tabbed onto, showing the help icon of module.
ButtonSpec HelpButtonSpec(int32_t x, int32_t y, HMODULE module);
