#pragma once
// The mouse side of the toolkit buttons of one window: the window hands every message to
// RouteMessage, which presses, clicks and releases the buttons under the mouse and, on the
// window's 50 ms timer, keeps their hover looks in step with the mouse (the STATIC windows of
// the buttons let the mouse through to their parent, so it is the parent that hears it).
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

class XButton;

class ButtonHost {
  public:
    ButtonHost() = default;
    ButtonHost(const ButtonHost&) = delete;
    ButtonHost& operator=(const ButtonHost&) = delete;
    ~ButtonHost() { Clear(); }

    // The window the buttons are made in; set before the first button is created.
    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    // Starts the 50 ms timer whose WM_TIMER drives the buttons; false when the platform refuses.
    bool StartTimer(UINT_PTR timerId);
    UINT_PTR TimerId() const { return timerId_; }
    uint32_t TickCount() const { return ticks_; }

    // For the window's OnRawMessage, with every message. Sets *handled when the message was the
    // buttons' alone. Calls nested in one of its own (a menu's or a callback's message loop)
    // return at once, except WM_DRAWITEM, so a button is never pressed twice over.
    LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t* handled);

    // Stops the timer and takes every button's window down; the buttons stay their owners'.
    void Clear();

  private:
    friend class XButton;
    void Append(XButton* button);
    void Remove(XButton* button);

    // The visible child window under the mouse; null outside the window.
    HWND WindowUnderMouse() const;
    XButton* ButtonOf(HWND window) const;
    void UpdateAll();
    bool Press(int32_t mouseButton);
    void Release(int32_t mouseButton);
    void Tick();
    bool DrawItem(const DRAWITEMSTRUCT* item);

    UINT_PTR timerId_ = 0;
    uint32_t ticks_ = 0;
    std::vector<XButton*> buttons_;
    // Re-entrant, as the platform's mutex is: a button's callback may create or clear buttons.
    std::recursive_mutex lock_;
    HWND window_ = nullptr;
};
