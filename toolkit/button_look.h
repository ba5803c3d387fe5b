#pragma once
// How the toolkit button's state and style pick the picture it shows. Plain arithmetic, so the
// Windows button and the native tests share one rule.
#include <cstdint>

namespace button_state {
inline constexpr int32_t Normal = 0;
inline constexpr int32_t Pressed = 1;
inline constexpr int32_t Hot = 2;
// Hot while a toggle button is on.
inline constexpr int32_t HotToggled = 3;
}  // namespace button_state

namespace button_style {
inline constexpr uint32_t HotLook = 0x02;
// Draws the focus overlay and takes the keyboard focus as a tab stop.
inline constexpr uint32_t FocusLook = 0x04;
inline constexpr uint32_t DisabledLook = 0x08;
inline constexpr uint32_t HotPressedLook = 0x10;
// Switches the disabled look off again.
inline constexpr uint32_t NoDisabledLook = 0x80;
}  // namespace button_style

// The button's six pictures, in the order the button keeps them.
enum class ButtonLook { Normal, Hot, Pressed, HotPressed, Disabled, FocusOverlay };
inline constexpr int kButtonLookCount = 6;

// The style the draw lists are built for: hot and focus looks unless the focus look is refused,
// and the disabled look when asked for.
uint32_t StyleForLooks(bool disabledLook, bool noFocusLook);

// A toggle button that is on shows the opposite of its mouse state: normal looks pressed,
// pressed looks normal, hot looks hot-toggled, except right where the click that toggled it
// happened, which still looks pressed so the click is seen to land.
int32_t ToggledState(int32_t state, bool mouseAtLastClick);

// The picture for a (possibly toggled) state; looks the style lacks fall back to their plain ones.
ButtonLook ChooseLook(int32_t state, uint32_t style, bool controlEnabled);

// The focus overlay needs the focus, a style that has the look, and a Tab that led there, so a
// mouse click alone does not draw it.
bool DrawsFocusOverlay(bool hasFocus, uint32_t style, bool focusVisible);

// A scale kept as a fraction, so that "two thirds of the size over 256" loses nothing on the way.
struct IconScale {
    int32_t numerator = 1;
    int32_t denominator = 1;
};
// The side of an icon loaded at loadSize once reduced by scale, truncated; 0 for a scale of
// nothing.
int32_t ReducedIconSize(int32_t loadSize, IconScale scale);

// The settings panel's help button at a screen resolution: a square of 24 with corners of 14,
// both scaled, and its icon loaded at 256 and shown at two thirds of the button.
struct HelpButtonGeometry {
    int32_t size = 0;
    int32_t cornerSize = 0;
    int32_t iconLoadSize = 0;
    IconScale iconScale;
};
HelpButtonGeometry HelpButtonGeometryAt(int32_t dotsPerInch);
