/*
 * Turns window messages into calls of virtual handlers on the object that owns the window. The
 * static procedures bind the object when WM_CREATE or WM_INITDIALOG brings its pointer, and find
 * it by handle afterwards. Dispatch then offers the message to OnRawMessage, routes it to a named
 * handler if it was not claimed, and lets Finish turn the handled flag into the answer a window or
 * a dialog must give. WM_NCDESTROY ends the binding. The registry has one lock for all objects;
 * each object's timers have their own.
 */
#include "toolkit/win32/x_window.h"

#include <algorithm>

#include "platform/module.h"

namespace {

// The objects that own a window, in order of binding, and the counter that keeps class names
// apart; one per loaded library.
struct WindowRegistry {
    // Not recursive, so it must not be held while a handler runs: a handler that creates a window
    // comes back here through Bind.
    std::mutex lock;
    std::vector<XWindow*> windows;
    int32_t classCounter = 0;
};

WindowRegistry& Registry() {
    // Built on first use, which the language makes safe when several threads arrive at once.
    static WindowRegistry registry;
    return registry;
}

constexpr int kClassNameAttempts = 10;
constexpr UINT kMoveFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;  // 0x214

// The cast through 16 signed bits keeps coordinates left of or above the origin negative: 0xFFF6
// becomes -10, not 65526.
int32_t SignedLow(LPARAM value) { return static_cast<int16_t>(LOWORD(value)); }
int32_t SignedHigh(LPARAM value) { return static_cast<int16_t>(HIWORD(value)); }

std::wstring NextClassName() {
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // The counter separates names within this library. The tick count makes a clash with another
    // library's counter unlikely, as the classes are registered under the executable's module and
    // share its names.
    std::wstring name = L"XWnd" + std::to_wstring(registry.classCounter) + L"-" +
                        std::to_wstring(GetTickCount());
    ++registry.classCounter;
    return name;
}

}  // namespace

// The derived part is already gone, so messages sent while this destroys the window reach
// XWindow's own handlers. A derived class that wants its overrides called must take the window
// down in its own destructor.
XWindow::~XWindow() { Destroy(); }

// DispatchOne sets the flag before routing, so a handler claims its message by doing nothing about
// it. These defaults clear it to let the platform's processing run; an override that wants that as
// well must do the same.
void XWindow::OnActivate(HWND, bool, uint32_t) { ClearHandled(); }
void XWindow::OnClose() { ClearHandled(); }
void XWindow::OnContextMenu(HWND, int32_t, int32_t) { ClearHandled(); }
// Leaves the flag set, so a WM_COMMAND counts as handled even if no override exists.
void XWindow::OnCommand(uint32_t, HWND, uint32_t) {}
void XWindow::OnCreate() { ClearHandled(); }
void XWindow::OnDestroy() { ClearHandled(); }
void XWindow::OnDeactivate(HWND, bool) { ClearHandled(); }
void XWindow::OnDrawItem(HWND, uint32_t, DRAWITEMSTRUCT*) { ClearHandled(); }
void XWindow::OnEraseBackground(HDC) { ClearHandled(); }
void XWindow::OnHide(uint32_t) { ClearHandled(); }
void XWindow::OnKeyDown(uint32_t, LPARAM) { ClearHandled(); }
void XWindow::OnKeyUp(uint32_t, LPARAM) { ClearHandled(); }
void XWindow::OnChar(wchar_t) { ClearHandled(); }
void XWindow::OnMouseDown(int32_t, int32_t, UINT, WPARAM) { ClearHandled(); }
void XWindow::OnMouseDoubleClick(int32_t, int32_t, UINT, WPARAM) { ClearHandled(); }
void XWindow::OnMouseUp(int32_t, int32_t, UINT, WPARAM) { ClearHandled(); }
void XWindow::OnMouseMove(int32_t, int32_t, WPARAM) { ClearHandled(); }
void XWindow::OnMouseWheel(int32_t, int32_t, int32_t, uint32_t) { ClearHandled(); }
void XWindow::OnMove(int32_t, int32_t) { ClearHandled(); }
LRESULT XWindow::OnNotify(NMHDR*) {
    ClearHandled();
    return 0;
}
void XWindow::OnPaint() { ClearHandled(); }
void XWindow::OnShow(uint32_t) { ClearHandled(); }
void XWindow::OnSize(uint32_t, uint32_t, uint32_t) { ClearHandled(); }
void XWindow::OnSysCommand(uint32_t) {}
void XWindow::OnTimer(uint32_t, uint64_t) { ClearHandled(); }
LRESULT XWindow::OnCtlColorStatic() {
    ClearHandled();
    return 0;
}
LRESULT XWindow::OnCtlColorDialog() {
    ClearHandled();
    return 0;
}
// Here the flag starts at 0, the reverse of the named handlers: a message is claimed by setting
// it.
LRESULT XWindow::OnRawMessage(HWND, UINT, WPARAM, LPARAM, int32_t*) { return 0; }
void XWindow::OnOK() {}
void XWindow::OnCancel() {}
void XWindow::OnAbort() {}
void XWindow::OnCloseCommand() {}
void XWindow::OnHelp() {}
void XWindow::OnIgnore() {}
void XWindow::OnNo() {}
void XWindow::OnRetry() {}
void XWindow::OnYes() {}

HINSTANCE XWindow::ResourceModule() {
    // Without a module handle of its own, the code takes resources from the executable.
    const void* own = platform::OwnModuleHandle();
    return own != nullptr ? static_cast<HINSTANCE>(const_cast<void*>(own))
                          : GetModuleHandleW(nullptr);
}

XWindow* XWindow::Lookup(HWND window) {
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (XWindow* object : registry.windows)
        if (object->window_ == window) return object;
    return nullptr;
}

void XWindow::Bind(HWND window, bool dialog) {
    // The handle is stored before the object enters the list, so a Lookup that meets the object
    // compares against the right window. It also lets OnCreate use the window while
    // CreateWindowExW is still running.
    window_ = window;
    dialog_ = dialog;
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.windows.push_back(this);
}

void XWindow::Unbind() {
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = std::find(registry.windows.begin(), registry.windows.end(), this);
    // Not being found is normal: Destroy comes here again after WM_NCDESTROY has already removed
    // the object.
    if (found != registry.windows.end()) registry.windows.erase(found);
}

LRESULT CALLBACK XWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create != nullptr && create->lpCreateParams != nullptr)
            static_cast<XWindow*>(create->lpCreateParams)->Bind(window, false);
    }
    XWindow* object = Lookup(window);
    // Messages sent before WM_CREATE, such as WM_NCCREATE, find no object yet; the default answer
    // lets the creation go on.
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = object->Dispatch(window, message, wParam, lParam);
    // Comes after the dispatch, so the handlers still see a bound object during the window's last
    // message.
    if (message == WM_NCDESTROY) object->ForgetDestroyedWindow();
    return result;
}

INT_PTR CALLBACK XWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The creation parameter of the dialog must be a pointer to the XWindow itself, as it is cast
    // back without a check.
    if (message == WM_INITDIALOG && lParam != 0) reinterpret_cast<XWindow*>(lParam)->Bind(window, true);
    XWindow* object = Lookup(window);
    // FALSE tells the dialog manager to do its own processing.
    if (object == nullptr) return FALSE;
    const INT_PTR result = object->Dispatch(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) object->ForgetDestroyedWindow();
    return result;
}

LRESULT XWindow::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler that sends to its own window or runs a modal loop dispatches nested messages to
    // this object; each must give the flag back as the handler had left it, or a claim made
    // before them would be lost.
    const int32_t outer = handled_;
    const LRESULT result = DispatchOne(window, message, wParam, lParam);
    handled_ = outer;
    return result;
}

LRESULT XWindow::DispatchOne(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    handled_ = 0;
    if (window_ == nullptr) return 0;
    const LRESULT raw = OnRawMessage(window, message, wParam, lParam, &handled_);
    if (handled_ != 0) {
        if (!dialog_) return raw;
        // A dialog procedure returns whether it handled the message; the real result travels in
        // DWLP_MSGRESULT.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, raw);
        return handled_;
    }
    // From here on the message counts as handled unless a handler clears the flag or Route knows
    // no handler for it.
    handled_ = 1;
    LRESULT result = 0;
    if (!Route(message, wParam, lParam, result)) handled_ = 0;
    // The dialog convention for these two is the brush itself as the procedure's answer.
    if ((message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORDLG) && handled_ != 0) return result;
    return Finish(window, message, wParam, lParam, result);
}

LRESULT XWindow::Finish(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    // If OnNotify returns 5 and leaves the flag set, a dialog stores 5 and answers 1, while a
    // window answers 5. With the flag cleared, a dialog answers 0 and a window gives the message
    // to DefWindowProcW.
    if (dialog_) {
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
        return handled_;
    }
    return handled_ != 0 ? result : DefWindowProcW(window, message, wParam, lParam);
}

// The return value says whether the message has a handler here, not whether it was claimed; that
// is left in handled_. Result stays 0 unless a case sets it.
bool XWindow::Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_ACTIVATE:
        // The low word is 0 on deactivation; the high word tells whether the window is minimised.
        if (LOWORD(wParam) != 0)
            OnActivate(reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0, LOWORD(wParam));
        else
            OnDeactivate(reinterpret_cast<HWND>(lParam), HIWORD(wParam) != 0);
        return true;
    case WM_CLOSE: OnClose(); return true;
    case WM_CONTEXTMENU:
        // These are screen coordinates. From the keyboard both are -1, which the signed unpacking
        // preserves.
        OnContextMenu(reinterpret_cast<HWND>(wParam), SignedLow(lParam), SignedHigh(lParam));
        return true;
    case WM_COMMAND: RouteCommand(wParam, lParam); return true;
    case WM_CREATE:
    case WM_INITDIALOG:
        // For WM_CREATE the result stays 0, which lets the creation continue; OnCreate has no way
        // to refuse it.
        OnCreate();
        // WM_INITDIALOG answers TRUE, so the platform sets the default focus.
        handled_ = 1;
        return true;
    case WM_DESTROY: OnDestroy(); return true;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        OnDrawItem(item != nullptr ? item->hwndItem : nullptr, static_cast<uint32_t>(wParam), item);
        return true;
    }
    case WM_ERASEBKGND:
        OnEraseBackground(reinterpret_cast<HDC>(wParam));
        // A nonzero answer tells the platform that the background has been erased.
        result = handled_ != 0 ? 1 : 0;
        return true;
    case WM_SHOWWINDOW:
        if (wParam != 0) OnShow(static_cast<uint32_t>(lParam));
        else OnHide(static_cast<uint32_t>(lParam));
        return true;
    case WM_KEYDOWN: OnKeyDown(static_cast<uint32_t>(wParam), lParam); return true;
    case WM_KEYUP: OnKeyUp(static_cast<uint32_t>(wParam), lParam); return true;
    case WM_CHAR: OnChar(static_cast<wchar_t>(wParam & 0xFFFF)); return true;
    case WM_MOUSEWHEEL:
        // Unlike the other mouse messages, the wheel reports screen coordinates. The delta is
        // signed, 120 for one notch away from the user.
        OnMouseWheel(SignedLow(lParam), SignedHigh(lParam), GET_WHEEL_DELTA_WPARAM(wParam),
                     LOWORD(wParam));
        return true;
    case WM_MOVE: OnMove(SignedLow(lParam), SignedHigh(lParam)); return true;
    case WM_NOTIFY: result = OnNotify(reinterpret_cast<NMHDR*>(lParam)); return true;
    case WM_PAINT:
        OnPaint();
        // For a window DefWindowProcW validates what was painted.
        handled_ = 0;
        return true;
    case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam), static_cast<uint32_t>(wParam)); return true;
    case WM_SYSCOMMAND:
        // The platform uses the low four bits itself: 0xF012 must be read as 0xF010, SC_MOVE. The
        // flag is cleared afterwards so that moving, sizing and closing still work.
        OnSysCommand(static_cast<uint32_t>(wParam & ~WPARAM{0xF}));
        handled_ = 0;
        return true;
    case WM_TIMER: RouteTimer(wParam); return true;
    case WM_CTLCOLORSTATIC: result = OnCtlColorStatic(); return true;
    case WM_CTLCOLORDLG: result = OnCtlColorDialog(); return true;
    default: return RouteMouse(message, wParam, lParam);
    }
}

bool XWindow::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int32_t x = SignedLow(lParam), y = SignedHigh(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: OnMouseDown(x, y, message, wParam); return true;
    // Needs CS_DBLCLKS in the window class. The second press of a double click then arrives here
    // instead of as another button-down.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: OnMouseDoubleClick(x, y, message, wParam); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: OnMouseUp(x, y, message, wParam); return true;
    case WM_MOUSEMOVE: OnMouseMove(x, y, wParam); return true;
    default: return false;
    }
}

void XWindow::RouteCommand(WPARAM wParam, LPARAM lParam) {
    const uint32_t controlId = LOWORD(wParam), notification = HIWORD(wParam);
    // Zero means a menu item or a button click. Other notifications, and accelerators with their
    // 1, skip the named handlers. OnCommand follows in either case, so a click on IDOK calls OnOK
    // and then OnCommand.
    if (notification == 0) {
        switch (controlId) {
        case IDOK: OnOK(); break;
        case IDCANCEL: OnCancel(); break;
        case IDABORT: OnAbort(); break;
        case IDRETRY: OnRetry(); break;
        case IDIGNORE: OnIgnore(); break;
        case IDYES: OnYes(); break;
        case IDNO: OnNo(); break;
        case IDCLOSE: OnCloseCommand(); break;
        case IDHELP: OnHelp(); break;
        default: break;
        }
    }
    OnCommand(controlId, reinterpret_cast<HWND>(lParam), notification);
}

void XWindow::RouteTimer(WPARAM wParam) {
    {
        // The handler runs with the lock held; it is recursive, so OnTimer may add or kill timers
        // of this object.
        std::lock_guard<std::recursive_mutex> hold(windowLock_);
        for (const std::unique_ptr<TimerRecord>& record : timers_) {
            if (record->id != wParam) continue;
            currentTimer_ = record.get();
            // Read before the call, and the loop ends after it, because the handler may change the
            // list and with it the record.
            const uint64_t userValue = record->userValue;
            OnTimer(static_cast<uint32_t>(wParam), userValue);
            currentTimer_ = nullptr;
            break;
        }
    }
    // Timers of this list are the object's own: the default processing has nothing to add.
    handled_ = 1;
}

bool XWindow::RegisterOwnClass() {
    std::wstring name = NextClassName();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // No background brush is set, so default erasing paints nothing and the window has to fill its
    // own area.
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = &XWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    for (int attempt = 0; attempt < kClassNameAttempts; ++attempt) {
        // Each failed attempt lengthens the name: "XWnd0-500", then "XWnd0-500x", then
        // "XWnd0-500xx", ten names at most.
        if (attempt > 0) name += L'x';
        windowClass.lpszClassName = name.c_str();
        if (RegisterClassExW(&windowClass) != 0) {
            // Stored on success alone: a non-empty name tells Destroy that there is a class to
            // unregister.
            className_ = name;
            return true;
        }
    }
    return false;
}

void XWindow::Create(const wchar_t* title, const RECT& rectangle, uint32_t style,
                     uint32_t extendedStyle, HWND parent) {
    // Lets an object be used again: an earlier window and its class go first. After a failure
    // window_ is null, which is how the caller learns of it.
    Destroy();
    if (!RegisterOwnClass()) return;
    // WM_CREATE binds the object during this call.
    const HWND window = CreateWindowExW(extendedStyle, className_.c_str(), title, style,
                                        rectangle.left, rectangle.top,
                                        rectangle.right - rectangle.left,
                                        rectangle.bottom - rectangle.top, parent, nullptr,
                                        GetModuleHandleW(nullptr), this);
    window_ = window;
}

void XWindow::KillTimers() {
    std::lock_guard<std::recursive_mutex> hold(windowLock_);
    if (window_ != nullptr)
        for (const std::unique_ptr<TimerRecord>& record : timers_)
            KillTimer(window_, static_cast<UINT_PTR>(record->id));
    timers_.clear();
    currentTimer_ = nullptr;
}

void XWindow::Destroy() {
    if (window_ != nullptr) {
        // Kept in a local, because window_ is reset while the window is being destroyed.
        const HWND window = window_;
        ShowWindow(window, SW_HIDE);
        KillTimers();
        // WM_NCDESTROY, at the end of this call, unbinds the object.
        DestroyWindow(window);
    }
    if (!className_.empty()) {
        // Must follow DestroyWindow, as a class cannot be unregistered while a window of it
        // exists.
        UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
        className_.clear();
    }
    Unbind();
    window_ = nullptr;
}

void XWindow::ForgetDestroyedWindow() {
    // The platform has already killed the window's timers and may hand its handle to a new
    // window, so nothing here may act on it again.
    KillTimers();
    Unbind();
    window_ = nullptr;
}

void XWindow::MoveTo(int32_t x, int32_t y) {
    if (window_ == nullptr) return;
    RECT rect{};
    if (!GetWindowRect(window_, &rect)) rect = RECT{};
    // SetWindowPos places a child in its parent's client coordinates, not the screen's.
    const HWND parent = (GetWindowLongPtrW(window_, GWL_STYLE) & WS_CHILD) != 0
                            ? GetAncestor(window_, GA_PARENT)
                            : nullptr;
    if (parent != nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(window_, nullptr, x == kKeep ? rect.left : x, y == kKeep ? rect.top : y,
                 rect.right - rect.left, rect.bottom - rect.top, kMoveFlags);
}

bool XWindow::AddTimer(uint32_t timerId, uint64_t userValue, uint32_t milliseconds) {
    std::lock_guard<std::recursive_mutex> hold(windowLock_);
    // The platform's timer is set first, so a refusal leaves the list as it was.
    if (window_ == nullptr || SetTimer(window_, timerId, milliseconds, nullptr) == 0) return false;
    for (const std::unique_ptr<TimerRecord>& record : timers_) {
        if (record->id != timerId) continue;
        // The platform replaced the running timer of this identifier; so does the list.
        record->userValue = userValue;
        return true;
    }
    // Held by pointer so that a record stays in place when the vector grows: currentTimer_ remains
    // valid if OnTimer adds a timer.
    timers_.push_back(std::make_unique<TimerRecord>(TimerRecord{timerId, userValue}));
    return true;
}
