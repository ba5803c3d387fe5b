/*
 * Turns a button's state and style into the picture to draw, and works out the help button's
 * sizes. For a toggle button that is on, ToggledState changes the state before ChooseLook picks
 * from it.
 */
#include "toolkit/button_look.h"

#include "toolkit/dpi_scale.h"

uint32_t StyleForLooks(bool disabledLook, bool noFocusLook) {
    // The two values differ only in FocusLook, 0x04. Neither has HotPressedLook, so with these
    // styles ChooseLook shows HotToggled as Pressed.
    uint32_t style = noFocusLook ? 0x03u : 0x07u;
    if (disabledLook) style |= button_style::DisabledLook;
    return style;
}

int32_t ToggledState(int32_t state, bool mouseAtLastClick) {
    switch (state) {
        case button_state::HotToggled:
            return button_state::Hot;
        case button_state::Pressed:
            return button_state::Normal;
        case button_state::Hot:
            return mouseAtLastClick ? button_state::Pressed : button_state::HotToggled;
        case button_state::Normal:
            return button_state::Pressed;
        default:
            return state;
    }
}

ButtonLook ChooseLook(int32_t state, uint32_t style, bool controlEnabled) {
    const bool disabledLook =
        (style & button_style::DisabledLook) != 0 && (style & button_style::NoDisabledLook) == 0;
    // Tested before the state, so the disabled look wins over a pressed or hot one; without that
    // look the state decides as usual.
    if (!controlEnabled && disabledLook) return ButtonLook::Disabled;
    switch (state) {
        case button_state::Pressed:
            return ButtonLook::Pressed;
        case button_state::Hot:
            return (style & button_style::HotLook) != 0 ? ButtonLook::Hot : ButtonLook::Normal;
        case button_state::HotToggled:
            return (style & button_style::HotPressedLook) != 0 ? ButtonLook::HotPressed
                                                               : ButtonLook::Pressed;
        default:
            return ButtonLook::Normal;
    }
}

bool DrawsFocusOverlay(bool hasFocus, uint32_t style, bool focusVisible) {
    return hasFocus && (style & button_style::FocusLook) != 0 && focusVisible;
}

int32_t ReducedIconSize(int32_t loadSize, IconScale scale) {
    if (scale.denominator <= 0 || scale.numerator <= 0 || loadSize <= 0) return 0;
    // Widened to 64 bits first, so the product cannot overflow before the division.
    return static_cast<int32_t>(int64_t{loadSize} * scale.numerator / scale.denominator);
}

HelpButtonGeometry HelpButtonGeometryAt(int32_t dotsPerInch) {
    constexpr int32_t kLoadSize = 256;
    HelpButtonGeometry geometry;
    geometry.size = ScaleByDpi(24, dotsPerInch);
    geometry.cornerSize = ScaleByDpi(14, dotsPerInch);
    geometry.iconLoadSize = kLoadSize;
    // A size of 24 gives 48/768, from which ReducedIconSize makes 256 * 48 / 768 = 16.
    geometry.iconScale = {2 * geometry.size, 3 * kLoadSize};
    return geometry;
}
