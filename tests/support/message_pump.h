#pragma once
// Waiting in window tests: the thread that owns a window must keep dispatching its messages while
// it waits, or the window under test never sees what the test sent. Every wait is bounded
// generously, so that a slow machine passes and a hang fails instead of holding the run.
#include <windows.h>

#include <functional>

namespace message_pump {

// Dispatches every message waiting for this thread.
inline void Drain() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Keeps dispatching until done() holds or limitMilliseconds have passed; the last answer of done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD limitMilliseconds) {
    const DWORD started = GetTickCount();
    for (;;) {
        Drain();
        if (done()) return true;
        if (GetTickCount() - started > limitMilliseconds) return done();
        // Wakes at once for a new message, else after a short step for a state set elsewhere.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Dispatches for the given time: for asserting that something did not happen before it.
inline void PumpFor(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

}  // namespace message_pump
