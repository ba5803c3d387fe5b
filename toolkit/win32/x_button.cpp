/*
 * Builds a button on a STATIC child window, draws it through an off-screen bitmap and turns key
 * messages into the virtual press and click calls. Create makes the images, pictures, window,
 * subclass and tooltip and joins the host last; TakeDown gives these back and also serves as the
 * failure path, but does not touch the host's list, so Remove comes before it. Paint records the
 * state, PaintLook draws into work_, and the result is copied to the screen. keyPressed_ carries a
 * press from OnKeyDown to OnKeyUp.
 */
#include "toolkit/win32/x_button.h"

#include "toolkit/win32/button_host.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "window texts are UTF-16");

namespace {

const wchar_t* WideText(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

bool IsActivationKey(WPARAM key) {
    return key == VK_SPACE || key == VK_RETURN;
}

// The background bitmap the button was described with, read at the button's place in it.
void CopyBackground(HBITMAP source, int32_t x, int32_t y, const MemoryBitmap& target) {
    // A button at (40, 10) copies from (40, 10) of the source to (0, 0) of the target, so its
    // background continues the picture behind it. The source bitmap is deselected before the
    // context goes, because a bitmap can be selected into only one context at a time; it is not
    // freed here.
    HDC sourceContext = CreateCompatibleDC(target.Context());
    if (sourceContext == nullptr) return;
    const HGDIOBJ previous = SelectObject(sourceContext, source);
    BitBlt(target.Context(), 0, 0, target.Width(), target.Height(), sourceContext, x, y, SRCCOPY);
    SelectObject(sourceContext, previous);
    DeleteDC(sourceContext);
}

}  // namespace

XButton::~XButton() {
    if (host_ != nullptr) host_->Remove(this);
    TakeDown();
}

void XButton::OnClick(int32_t) {}
void XButton::OnTick(bool) {}
void XButton::OnPress(int32_t) {}
void XButton::OnRelease(int32_t) {}

bool XButton::Create(ButtonHost& host, const ButtonSpec& spec) {
    if (host_ != nullptr) host_->Remove(this);
    TakeDown();
    const HWND hostWindow = host.Window();
    if (hostWindow == nullptr || !IsWindow(hostWindow)) return false;
    frameWidth_ = spec.width;
    frameHeight_ = spec.height;
    // A style given in the description wins; otherwise one is derived from which looks are
    // present.
    style_ = spec.style.value_or(StyleForLooks(spec.disabledLook, spec.noFocusLook));
    menuId_ = spec.menuId;
    menu_ = spec.menu;
    owner_ = hostWindow;
    module_ = spec.module != nullptr ? spec.module : GetModuleHandleW(nullptr);
    MakeImages(hostWindow, spec);
    {
        std::lock_guard<std::mutex> hold(lock_);
        BuildButtonLooks(spec, module_, looks_);
    }
    // Without SS_NOTIFY a STATIC control is transparent to hit tests, so mouse messages reach the
    // host window instead. Only a button that can show focus becomes a tab stop.
    DWORD windowStyle = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
    if ((style_ & button_style::FocusLook) != 0) windowStyle |= WS_TABSTOP;
    window_ = CreateWindowExW(0, L"STATIC", WideText(spec.text), windowStyle, spec.x, spec.y,
                              spec.width, spec.height, hostWindow, nullptr, module_, nullptr);
    if (window_ == nullptr || !Attach(window_)) {
        TakeDown();
        return false;
    }
    if (!spec.toolTip.empty()) {
        SimpleToolTipSpec hint;
        hint.target = window_;
        hint.text = spec.toolTip;
        toolTip_.AttachSimple(hint);
    }
    // Joining comes last, so the host never lists a half-made button and a failed Create has
    // nothing to remove from the list.
    host.Append(this);
    host_ = &host;
    return true;
}

void XButton::MakeImages(HWND hostWindow, const ButtonSpec& spec) {
    HDC hostContext = GetDC(hostWindow);
    work_.Create(hostContext, spec.width, spec.height);
    background_.Create(hostContext, spec.width, spec.height);
    ReleaseDC(hostWindow, hostContext);
    if (background_.IsEmpty()) return;
    if (spec.background != nullptr) {
        CopyBackground(spec.background, spec.x, spec.y, background_);
    } else {
        background_.Fill(GetSysColorBrush(COLOR_BTNFACE));
    }
}

void XButton::TakeDown() {
    // The tooltip and the subclass are let go before the window they hang on is destroyed. window_
    // may already be null or stale here if the parent went first.
    toolTip_.Detach();
    Detach();
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    // A button created again starts as a new one, whatever held it when it went.
    state_ = button_state::Normal;
    leftPressed_ = rightPressed_ = keyPressed_ = false;
    focusVisible_ = false;
    ForgetLastClick();
    work_.Release();
    background_.Release();
    // A button made again starts as a new one: no focus look before a Tab, and no press left
    // over to end in a click or release.
    state_ = button_state::Normal;
    leftPressed_ = rightPressed_ = keyPressed_ = false;
    focusVisible_ = false;
    ForgetLastClick();
    std::lock_guard<std::mutex> hold(lock_);
    for (DrawList& list : looks_) list.Clear();
}

// ForgetLastClick stores LONG_MIN in both coordinates, a place the mouse cannot be, so a forgotten
// click never matches.
bool XButton::MouseAtLastClick() const {
    POINT mouse{};
    if (!GetCursorPos(&mouse)) return false;
    return mouse.x == lastClick_.x && mouse.y == lastClick_.y;
}

void XButton::Paint(HDC context, int32_t state, bool force) {
    if (!force && state == state_ && context == nullptr) return;
    // state_ keeps the state as it was passed in; the toggle below changes only the picture, so
    // later comparisons still work on the real state.
    state_ = state;
    if (window_ == nullptr) return;
    PaintLook(toggle_ ? ToggledState(state, MouseAtLastClick()) : state);
    if (context != nullptr) {
        work_.BlitTo(context, 0, 0);
        return;
    }
    HDC own = GetDC(window_);
    if (own == nullptr) return;
    work_.BlitTo(own, 0, 0);
    ReleaseDC(window_, own);
}

void XButton::PaintLook(int32_t state) {
    // The mutex is not recursive: nothing called while it is held may come back into a paint of
    // this button.
    std::lock_guard<std::mutex> hold(lock_);
    auto paint = [this](ButtonLook look) {
        DrawList& list = LookOf(looks_, look);
        list.SetExtraSize(0, 0);
        list.SetMinimumSize(frameWidth_, frameHeight_);
        list.MarkDirty();
        list.Paint(work_.Context(), 0, 0);
    };
    if (work_.IsEmpty()) return;
    paint(ChooseLook(state, style_, IsWindowEnabled(window_) != FALSE));
    // The overlay is a second picture painted over the first in the same bitmap, so the order of
    // the two calls matters.
    if (DrawsFocusOverlay(GetFocus() == window_, style_, focusVisible_)) {
        paint(ButtonLook::FocusOverlay);
    }
}

bool XButton::ShowMenu(HWND owner) {
    if (menuId_ == 0 && menu_ == nullptr) return false;
    if (window_ == nullptr || !IsWindowEnabled(window_)) return true;
    // A menu loaded here is destroyed below, while menu_ belongs to the caller and is left alone.
    // If loading fails or there is no submenu at position 0, nothing is shown but the result is
    // still true, so OnKeyDown makes no OnPress.
    HMENU loaded = menu_ == nullptr ? LoadMenuW(module_, MAKEINTRESOURCEW(menuId_)) : nullptr;
    const HMENU bar = menu_ != nullptr ? menu_ : loaded;
    // TrackPopupMenu returns only when the menu has closed; the button counts as held by a key
    // until then.
    keyPressed_ = true;
    RECT frame{};
    GetWindowRect(window_, &frame);
    if (const HMENU popup = bar != nullptr ? GetSubMenu(bar, 0) : nullptr; popup != nullptr) {
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, frame.left, frame.bottom, 0, owner, nullptr);
    }
    if (loaded != nullptr) DestroyMenu(loaded);
    keyPressed_ = false;
    return true;
}

LRESULT XButton::OnSubclassMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                   int32_t* handled) {
    switch (message) {
        // The window goes with its parent when that goes first; its handle must not be used again.
        case WM_NCDESTROY: window_ = nullptr; return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Focus is not part of state_, so without force this repaint would be dropped as
            // unchanged.
            Paint(nullptr, state_, true);
            return 0;
        case WM_GETDLGCODE: {
            // The dialog would take Enter for its default button; the button wants it itself.
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key != nullptr && (key->message == WM_KEYDOWN || key->message == WM_KEYUP) &&
                key->wParam == VK_RETURN) {
                *handled = 1;
                return DLGC_WANTALLKEYS;
            }
            return 0;
        }
        case WM_KEYDOWN:
            return OnKeyDown(wParam, handled);
        case WM_KEYUP:
            OnKeyUp(wParam);
            return 0;
        default:
            return 0;
    }
}

LRESULT XButton::OnKeyDown(WPARAM key, int32_t* handled) {
    // Any other key cancels a press: Space down, A down, Space up gives no click.
    if (!IsActivationKey(key) || !IsWindowEnabled(window_)) {
        keyPressed_ = false;
        return 0;
    }
    keyPressed_ = true;
    Paint(nullptr, state_, true);
    if (ShowMenu(owner_)) {
        keyPressed_ = false;
        *handled = 1;
        return 0;
    }
    OnPress(0);
    return 0;
}

void XButton::OnKeyUp(WPARAM key) {
    if (IsActivationKey(key) && keyPressed_) {
        keyPressed_ = false;
        // The handler may delete this object. The shared flag is copied first because it outlives
        // the button, and after a deletion no member may be touched, here or in the caller.
        const std::shared_ptr<const bool> alive = Alive();
        OnClick(0);
        if (!*alive) return;  // the handler destroyed this button
    }
    // The Tab key-down moved the focus here from another control, so its key-up is the first sign
    // that the user navigates by keyboard.
    if (key == VK_TAB) focusVisible_ = true;
    Paint(nullptr, state_, true);
}
