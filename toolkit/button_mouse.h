#pragma once
// The button host's mouse rules over the result of a hit test: which state each button takes,
// what a release calls, and when the host's timer ticks reach the buttons. Windows are opaque
// handles here, so the rules run without a window system.
#include <cstdint>

// What the rules need to know of one button.
struct ButtonMouseView {
    const void* window = nullptr;
    // A button whose window also counts as under the mouse for this one; null for none.
    const void* partnerWindow = nullptr;
    bool leftPressed = false;
    bool rightPressed = false;
    bool keyPressed = false;
    bool controlEnabled = true;
};

// Under the mouse when the hit test found its window or its partner's; a key that holds the
// button down keeps it under the mouse wherever the mouse is. found is null when the mouse is
// outside the host or over no button.
bool IsUnderMouse(const ButtonMouseView& button, const void* found);

// Pressed while under the mouse and held by any button or key, hot while only under the mouse,
// normal otherwise and whenever the host or the button is disabled.
int32_t UpdatedState(const ButtonMouseView& button, const void* found, bool hostEnabled);

// A release over the button clicks it; a release elsewhere only lets it go.
enum class ReleaseCall { Click, Release };
ReleaseCall CallOnRelease(int32_t state);

// Buttons held down hear every tick of the host's timer.
bool WantsTick(int32_t state);
// The hover look follows the mouse at every second tick, counted after the tick.
bool TickUpdatesAll(uint32_t tickCounter);
