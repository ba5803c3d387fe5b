/*
 * Checks the rules that turn mouse and key input into button states, clicks and timed updates.
 * UpdatedState compares the window found under the mouse with the button and its partner, then
 * weighs the held and enabled flags. The resulting state is what CallOnRelease and WantsTick
 * decide on, while TickUpdatesAll looks at the tick counter alone.
 */
#include "toolkit/button_mouse.h"

#include <gtest/gtest.h>

#include "toolkit/button_look.h"

namespace {
using namespace button_state;

// Stand-ins for window handles: only their identity matters to the rules.
const int kWindows[3] = {};
// Elements of one array have distinct addresses, so no two of these handles compare equal.
const void* const kButton = &kWindows[0];
const void* const kPartner = &kWindows[1];
const void* const kOther = &kWindows[2];

TEST(ButtonMouse, UpdatedStateFollowsTheHitTestAndTheHeldFlags) {
    struct Case {
        const char* name;
        // Fields a row leaves out keep their defaults: {kButton} alone is an enabled button with
        // no partner and nothing held.
        ButtonMouseView button;
        const void* found;
        bool hostEnabled;
        int32_t state;
    } const cases[] = {
        {"hovered", {kButton}, kButton, true, Hot},
        {"elsewhere", {kButton}, kOther, true, Normal},
        {"outside the host", {kButton}, nullptr, true, Normal},
        {"left held on it", {kButton, nullptr, true}, kButton, true, Pressed},
        {"right held on it", {kButton, nullptr, false, true}, kButton, true, Pressed},
        {"left held, moved off", {kButton, nullptr, true}, kOther, true, Normal},
        {"over its partner", {kButton, kPartner}, kPartner, true, Hot},
        {"held over its partner", {kButton, kPartner, true}, kPartner, true, Pressed},
        // No partner must not match a hit test that found nothing.
        {"no partner, nothing found", {kButton, nullptr}, nullptr, true, Normal},
        {"key held, mouse away", {kButton, nullptr, false, false, true}, nullptr, true, Pressed},
        {"host disabled", {kButton}, kButton, false, Normal},
        {"button disabled", {kButton, nullptr, true, false, false, false}, kButton, true, Normal},
        {"key held, button disabled",
         {kButton, nullptr, false, false, true, false},
         kButton,
         true,
         Normal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdatedState(c.button, c.found, c.hostEnabled), c.state) << c.name;
    }
}

// Dragging off a held button turns its state to Normal, so letting go there gives Release and no
// click.
TEST(ButtonMouse, OnlyAReleaseOverTheHeldButtonClicks) {
    EXPECT_EQ(CallOnRelease(Pressed), ReleaseCall::Click);
    EXPECT_EQ(CallOnRelease(HotToggled), ReleaseCall::Click);
    EXPECT_EQ(CallOnRelease(Hot), ReleaseCall::Release);
    EXPECT_EQ(CallOnRelease(Normal), ReleaseCall::Release);
}

TEST(ButtonMouse, HeldButtonsHearEveryTickAndAllUpdateAtEverySecond) {
    EXPECT_TRUE(WantsTick(Pressed));
    EXPECT_TRUE(WantsTick(HotToggled));
    EXPECT_FALSE(WantsTick(Hot));
    EXPECT_FALSE(WantsTick(Normal));
    int updates = 0;
    // Even ticks update, so ticks 1 to 10 give 2, 4, 6, 8 and 10: five updates.
    for (uint32_t tick = 1; tick <= 10; ++tick) updates += TickUpdatesAll(tick) ? 1 : 0;
    EXPECT_EQ(updates, 5);
    EXPECT_FALSE(TickUpdatesAll(1));
    EXPECT_TRUE(TickUpdatesAll(2));
    // The counter wraps without skipping the rhythm.
    EXPECT_TRUE(TickUpdatesAll(0));
    // The largest counter value is odd and the 0 after it even, so the alternation carries on
    // across the wrap.
    EXPECT_FALSE(TickUpdatesAll(0xFFFFFFFFu));
}

}  // namespace
