/*
 * Derives a button's state from the hit test and whatever holds it down; that state then decides
 * the release call and who hears the ticks.
 */
#include "toolkit/button_mouse.h"

#include "toolkit/button_look.h"

bool IsUnderMouse(const ButtonMouseView& button, const void* found) {
    if (button.keyPressed) return true;
    if (found == nullptr) return false;
    return button.window == found || button.partnerWindow == found;
}

int32_t UpdatedState(const ButtonMouseView& button, const void* found, bool hostEnabled) {
    // A held key passes the mouse test even when found is null, but a disabled host or button
    // still gives Normal.
    if (!hostEnabled || !button.controlEnabled || !IsUnderMouse(button, found)) {
        return button_state::Normal;
    }
    const bool held = button.leftPressed || button.rightPressed || button.keyPressed;
    return held ? button_state::Pressed : button_state::Hot;
}

ReleaseCall CallOnRelease(int32_t state) {
    return WantsTick(state) ? ReleaseCall::Click : ReleaseCall::Release;
}

bool WantsTick(int32_t state) {
    return state == button_state::Pressed || state == button_state::HotToggled;
}

bool TickUpdatesAll(uint32_t tickCounter) {
    return tickCounter % 2 == 0;
}
