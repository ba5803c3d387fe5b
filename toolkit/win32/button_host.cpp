/*
 * Runs a set of buttons for one host window, which passes its messages to RouteMessage. Mouse
 * messages set or clear the pressed flags of the buttons, and UpdateAll then derives each button's
 * state from those flags, the window under the mouse and the enabled windows, and paints it. The
 * timer drives the buttons' own ticks and a regular update. The list is guarded by a recursive
 * lock, since callbacks made while it is held may come back into the host on the same thread.
 */
#include "toolkit/win32/button_host.h"

#include <algorithm>
#include <atomic>

#include "toolkit/button_mouse.h"
#include "toolkit/win32/x_button.h"

namespace {

constexpr UINT kTimerMilliseconds = 50;

// Shared by every host of the process: a menu or callback of one host may pump the messages of
// another window of the same thread.
std::atomic<bool> routing{false};

// Lets one message at a time be routed. Only the guard that turned the flag from false to true
// clears it again, so a nested message that was refused cannot open the way for others.
// WM_DRAWITEM never touches the flag, so buttons can still be drawn while a menu or callback is
// running.
class RoutingGuard {
  public:
    explicit RoutingGuard(UINT message)
        : exempt_(message == WM_DRAWITEM), owner_(!exempt_ && !routing.exchange(true)) {}
    ~RoutingGuard() {
        if (owner_) routing = false;
    }
    RoutingGuard(const RoutingGuard&) = delete;
    RoutingGuard& operator=(const RoutingGuard&) = delete;
    bool MayRoute() const { return exempt_ || owner_; }

  private:
    // Must stay declared before owner_, whose initialiser reads it; members are initialised in the
    // order of declaration.
    bool exempt_;
    bool owner_;
};

}  // namespace

bool ButtonHost::StartTimer(UINT_PTR timerId) {
    // Kept for RouteMessage, which compares it with the id in WM_TIMER, and for Clear, which stops
    // the timer.
    timerId_ = timerId;
    return window_ != nullptr && SetTimer(window_, timerId, kTimerMilliseconds, nullptr) != 0;
}

void ButtonHost::Append(XButton* button) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    buttons_.push_back(button);
}

void ButtonHost::Remove(XButton* button) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
    for (XButton* other : buttons_) {
        // Partners are plain pointers, so those to the removed button are cleared before UpdateAll
        // could follow them.
        if (other->partner_ == button) other->partner_ = nullptr;
    }
}

void ButtonHost::Clear() {
    if (window_ != nullptr && timerId_ != 0) KillTimer(window_, timerId_);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Taken out one at a time: a window going down may call back into the host, or take another
    // button with it, which then leaves the list itself.
    while (!buttons_.empty()) {
        XButton* button = buttons_.front();
        buttons_.erase(buttons_.begin());
        button->partner_ = nullptr;
        // Cut off from the host before TakeDown, so that the button no longer points back to it
        // while its window goes.
        button->host_ = nullptr;
        button->TakeDown();
    }
}

HWND ButtonHost::WindowUnderMouse() const {
    POINT mouse{};
    if (window_ == nullptr || !GetCursorPos(&mouse) || !ScreenToClient(window_, &mouse)) {
        return nullptr;
    }
    // Gives the host window itself when the mouse is over no child, and ButtonOf then finds no
    // button for it. Disabled children are still found, as only invisible ones are skipped.
    return ChildWindowFromPointEx(window_, mouse, CWP_SKIPINVISIBLE);
}

XButton* ButtonHost::ButtonOf(HWND window) const {
    if (window == nullptr) return nullptr;
    for (XButton* button : buttons_) {
        if (button->Window() == window) return button;
    }
    return nullptr;
}

void ButtonHost::UpdateAll() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const HWND found = WindowUnderMouse();
    const bool hostEnabled = window_ != nullptr && IsWindowEnabled(window_);
    // By index, with the size read again each round, so no iterator is held across Paint.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        XButton& button = *buttons_[i];
        ButtonMouseView view;
        view.window = button.Window();
        view.partnerWindow = button.partner_ != nullptr ? button.partner_->Window() : nullptr;
        view.leftPressed = button.leftPressed_;
        view.rightPressed = button.rightPressed_;
        view.keyPressed = button.keyPressed_;
        view.controlEnabled = button.Window() != nullptr && IsWindowEnabled(button.Window());
        button.Paint(nullptr, UpdatedState(view, found, hostEnabled), false);
    }
}

bool ButtonHost::Press(int32_t mouseButton) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    XButton* button = ButtonOf(WindowUnderMouse());
    if (button == nullptr) return false;
    bool& pressed = mouseButton == 0 ? button->leftPressed_ : button->rightPressed_;
    // Set before the update, so that the button is already painted with its press when the menu
    // opens.
    pressed = true;
    UpdateAll();
    if (!button->ShowMenu(window_)) {
        if ((button->Style() & button_style::FocusLook) != 0) SetFocus(button->Window());
        // With the capture, the host receives the button-up even if the mouse is let go outside
        // it.
        SetCapture(window_);
        button->OnPress(mouseButton);
    } else {
        // The menu took the press, and its loop the release: nothing is left to click.
        pressed = false;
    }
    UpdateAll();
    return true;
}

void ButtonHost::Release(int32_t mouseButton) {
    ReleaseCapture();
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Over a copy, each looked up again before its call: a callback may add buttons, destroy its
    // own or clear the host, and none of the others may be skipped for it.
    const std::vector<XButton*> buttons = buttons_;
    for (XButton* held : buttons) {
        if (std::find(buttons_.begin(), buttons_.end(), held) == buttons_.end()) continue;
        XButton& button = *held;
        bool& pressed = mouseButton == 0 ? button.leftPressed_ : button.rightPressed_;
        // Only buttons pressed with this mouse button get a call, wherever the mouse is now.
        if (!pressed) continue;
        // Cleared before the callback, so that a release arriving during it does not count the
        // same press twice.
        pressed = false;
        if (CallOnRelease(button.State()) == ReleaseCall::Click) {
            // Stored before OnClick, so the callback can already read the position. The next
            // routed mouse move forgets it.
            if (mouseButton == 0) GetCursorPos(&button.lastClick_);
            button.OnClick(mouseButton);
        } else {
            button.OnRelease(mouseButton);
        }
    }
    UpdateAll();
}

void ButtonHost::Tick() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        XButton& button = *buttons_[i];
        // The argument is true only while neither the left mouse button nor a key holds the button
        // down.
        if (WantsTick(button.State())) button.OnTick(!button.leftPressed_ && !button.keyPressed_);
    }
    ++ticks_;
    if (TickUpdatesAll(ticks_)) UpdateAll();
}

bool ButtonHost::DrawItem(const DRAWITEMSTRUCT* item) {
    if (item == nullptr) return false;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    XButton* button = ButtonOf(item->hwndItem);
    if (button == nullptr) return false;
    // Repaints the state the button already has, into the context supplied by the system, without
    // looking at the mouse.
    button->Paint(item->hDC, button->State(), true);
    return true;
}

LRESULT ButtonHost::RouteMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                 int32_t* handled) {
    const RoutingGuard guard(message);
    // A message that arrives while another is being routed is dropped here, with handled left as
    // it was.
    if (!guard.MayRoute()) return 0;
    switch (message) {
        case WM_MOUSEMOVE: {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            // Forgotten even when the mouse is over no button, since each move ends the last
            // click's position for the whole host.
            for (XButton* button : buttons_) button->ForgetLastClick();
            UpdateAll();
            return 0;
        }
        case WM_DRAWITEM:
            if (!DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return 0;
            *handled = 1;
            return TRUE;
        case WM_TIMER:
            // Timers with other ids stay unhandled for the window's own code; an id of 0 means
            // that none was started.
            if (wParam != timerId_ || timerId_ == 0) return 0;
            Tick();
            *handled = 1;
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a double click arrives as this message instead of a button-down, so
        // it must count as a press too.
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            const int32_t mouseButton =
                message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ? 0 : 1;
            // A press beside the buttons stays unhandled, so the window can act on it.
            if (Press(mouseButton)) *handled = 1;
            return 0;
        }
        case WM_LBUTTONUP:
            // Not marked as handled, so the window also sees the release.
            Release(0);
            return 0;
        case WM_RBUTTONUP:
            Release(1);
            return 0;
        default:
            return 0;
    }
}
