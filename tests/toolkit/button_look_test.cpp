/*
 * Checks how a button's state and style choose its picture, and how the help button scales with
 * the resolution. StyleForLooks builds the style words that ChooseLook and DrawsFocusOverlay then
 * read, so the tests feed its results straight into both. The help button's geometry carries an
 * icon scale that ReducedIconSize turns into pixels, and the two are tested together. The tests
 * share no state, and each case row stands alone.
 */
#include "toolkit/button_look.h"

#include <gtest/gtest.h>

namespace {
using namespace button_state;
namespace style = button_style;

// Only Hot depends on the flag: it becomes HotToggled, or Pressed at the last click. The other
// three states give the same answer for both values.
TEST(ButtonLook, ToggleShowsTheOppositeLookExceptAtTheClickThatToggled) {
    struct Case {
        int32_t state;
        bool atLastClick;
        int32_t shown;
    } const cases[] = {
        {Normal, false, Pressed}, {Normal, true, Pressed},  {Pressed, false, Normal},
        {Pressed, true, Normal},  {Hot, false, HotToggled}, {Hot, true, Pressed},
        {HotToggled, false, Hot}, {HotToggled, true, Hot},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToggledState(c.state, c.atLastClick), c.shown)
            << "state " << c.state << (c.atLastClick ? " at the last click" : "");
    }
}

TEST(ButtonLook, StateAndStyleChooseTheList) {
    const uint32_t full = StyleForLooks(true, false);  // hot, focus and disabled looks
    struct Case {
        int32_t state;
        uint32_t style;
        bool enabled;
        ButtonLook look;
    } const cases[] = {
        {Normal, full, true, ButtonLook::Normal},
        {Pressed, full, true, ButtonLook::Pressed},
        {Hot, full, true, ButtonLook::Hot},
        // Without the hot look a hovered button keeps its normal picture.
        {Hot, style::FocusLook, true, ButtonLook::Normal},
        {HotToggled, full, true, ButtonLook::Pressed},
        {HotToggled, full | style::HotPressedLook, true, ButtonLook::HotPressed},
        // A disabled control shows the disabled look whatever its state, unless switched off.
        {Hot, full, false, ButtonLook::Disabled},
        {Pressed, full, false, ButtonLook::Disabled},
        {Hot, full | style::NoDisabledLook, false, ButtonLook::Hot},
        {Pressed, StyleForLooks(false, false), false, ButtonLook::Pressed},
    };
    // The message prints style in hex because the words are sets of bits, so a failing row can be
    // matched by its flags.
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLook(c.state, c.style, c.enabled), c.look)
            << "state " << c.state << " style 0x" << std::hex << c.style
            << (c.enabled ? "" : " disabled");
    }
}

// The first flag adds 0x08 and the second takes away 0x04, independently of each other: 0x07
// becomes 0x0F, 0x03 or, with both, 0x0B.
TEST(ButtonLook, StyleFollowsTheLookFlags) {
    EXPECT_EQ(StyleForLooks(false, false), 0x07u);
    EXPECT_EQ(StyleForLooks(false, true), 0x03u);
    EXPECT_EQ(StyleForLooks(true, false), 0x0Fu);
    EXPECT_EQ(StyleForLooks(true, true), 0x0Bu);
}

TEST(ButtonLook, FocusOverlayNeedsFocusTheStyleAndATab) {
    const uint32_t withFocusLook = StyleForLooks(false, false);
    const uint32_t withoutFocusLook = StyleForLooks(false, true);
    EXPECT_TRUE(DrawsFocusOverlay(true, withFocusLook, true));
    EXPECT_FALSE(DrawsFocusOverlay(true, withFocusLook, false));  // focused by a click only
    EXPECT_FALSE(DrawsFocusOverlay(false, withFocusLook, true));
    EXPECT_FALSE(DrawsFocusOverlay(true, withoutFocusLook, true));
}

TEST(ButtonLook, HelpButtonIsAScaledSquareWithItsIconAtTwoThirds) {
    struct Case {
        int32_t dpi, size, corner, shownIcon;
    } const cases[] = {
        {96, 24, 14, 16},
        {120, 30, 17, 20},
        {144, 36, 21, 24},
        {192, 48, 28, 32},
    };
    // Lengths grow by dpi / 96 and truncate: the corner at 120 is 14 * 120 / 96 = 17.5, so 17. The
    // icon is loaded at 256 at each of these resolutions and reduced to two thirds of the button,
    // 30 * 2 / 3 = 20.
    for (const Case& c : cases) {
        const HelpButtonGeometry geometry = HelpButtonGeometryAt(c.dpi);
        EXPECT_EQ(geometry.size, c.size) << c.dpi;
        EXPECT_EQ(geometry.cornerSize, c.corner) << c.dpi;
        EXPECT_EQ(geometry.iconLoadSize, 256) << c.dpi;
        EXPECT_EQ(ReducedIconSize(geometry.iconLoadSize, geometry.iconScale), c.shownIcon) << c.dpi;
    }
}

TEST(ButtonLook, ReducedIconSizeTruncatesAndRefusesEmptyScales) {
    EXPECT_EQ(ReducedIconSize(256, {2 * 25, 3 * 256}), 16);  // 16.67
    // A default scale leaves the size as it is; a zero on either side of the fraction gives 0, so
    // no division by zero happens.
    EXPECT_EQ(ReducedIconSize(32, {}), 32);
    EXPECT_EQ(ReducedIconSize(256, {0, 1}), 0);
    EXPECT_EQ(ReducedIconSize(256, {1, 0}), 0);
    EXPECT_EQ(ReducedIconSize(0, {1, 1}), 0);
    // The product passes 32 bits before the division.
    EXPECT_EQ(ReducedIconSize(1 << 20, {1 << 12, 1 << 12}), 1 << 20);
}

}  // namespace
