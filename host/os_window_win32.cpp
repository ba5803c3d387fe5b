// enchost's host window on Win32: a plain top-level window with the panel as its child, the
// thread's message loop with the dialog keys routed to the panel, and, for tests, the screen
// rectangles of every window of the panel as it appears.
#include <windows.h>

#include <set>
#include <string>

#include "host/os_window.h"
#include "host/os_win32_common.h"

namespace host::os {
namespace {

constexpr wchar_t kClassName[] = L"enchost configure";
constexpr UINT_PTR kReportTimer = 1;
constexpr UINT kReportPeriodMs = 100;

std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return Narrow(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string RectangleText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
}

}  // namespace

struct HostWindow::State {
    HWND window = nullptr;
    bool registered = false;
    bool closed = false;
    HWND panel = nullptr;
    PositionReport report;
    std::set<HWND> shown;  // windows reported while they stay visible

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ReportWindow(const char* name, HWND window) const;
    void ReportList(HWND list) const;
    void ReportNewWindows();
    void FitAroundPanel() const;
    HWND DialogKeysTarget() const;
    bool ListOpen() const;
};

LRESULT CALLBACK HostWindow::State::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state != nullptr) {
        // The window outlives the close request: the panel in it is read back first.
        if (message == WM_CLOSE) {
            state->closed = true;
            return 0;
        }
        if (message == WM_TIMER && wParam == kReportTimer) {
            state->ReportNewWindows();
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void HostWindow::State::ReportWindow(const char* name, HWND window) const {
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    const std::string lead = std::string("position ") + name + " ";
    report(lead + "0 " + RectangleText(rectangle));
    struct Walk {
        const State* state;
        const std::string* lead;
    } walk{this, &lead};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL {
            const auto* w = reinterpret_cast<const Walk*>(context);
            RECT r{};
            if (IsWindowVisible(child) && GetWindowRect(child, &r))
                w->state->report(*w->lead + std::to_string(GetDlgCtrlID(child)) + " " +
                                 RectangleText(r));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
}

// An open drop-down list: the rectangle on the screen of each entry it shows, by index.
void HostWindow::State::ReportList(HWND list) const {
    RECT client{};
    GetClientRect(list, &client);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        RECT r{};
        if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&r)) == LB_ERR ||
            r.top < client.top || r.bottom > client.bottom)
            continue;
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        report("position list " + std::to_string(index) + " " + RectangleText(r));
    }
}

// Dialogs and open lists are top-level windows of this thread, made inside the plug-in.
void HostWindow::State::ReportNewWindows() {
    std::set<HWND> visible;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM context) -> BOOL {
            if (IsWindowVisible(candidate))
                reinterpret_cast<std::set<HWND>*>(context)->insert(candidate);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visible));
    for (HWND candidate : visible) {
        if (shown.count(candidate) != 0) continue;
        const std::string kind = ClassOf(candidate);
        if (kind == "#32770") ReportWindow("dialog", candidate);
        if (kind == "ComboLBox") ReportList(candidate);
    }
    shown = visible;
}

// The panel sits at its own offset inside the client area: the same margin goes round it.
void HostWindow::State::FitAroundPanel() const {
    RECT panelRectangle{};
    if (!IsWindow(panel) || !GetWindowRect(panel, &panelRectangle)) return;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&panelRectangle), 2);
    RECT frame{0, 0, panelRectangle.right + panelRectangle.left,
               panelRectangle.bottom + panelRectangle.top};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The child of the host window that holds the focus, so that Tab, Space and Enter act inside
// the panel's own dialog.
HWND HostWindow::State::DialogKeysTarget() const {
    for (HWND at = GetFocus(); at != nullptr; at = GetParent(at)) {
        if (GetParent(at) == window) return at;
    }
    return panel;
}

// Escape first closes an open drop-down list; only then does it close the window.
bool HostWindow::State::ListOpen() const {
    const HWND focus = GetFocus();
    return focus != nullptr && ClassOf(focus) == "ComboBox" &&
           SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

HostWindow::HostWindow() : state_(std::make_unique<State>()) {}

HostWindow::~HostWindow() {
    if (state_->window != nullptr) DestroyWindow(state_->window);
    if (state_->registered) UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

bool HostWindow::Open(const std::string& title, int32_t width, int32_t height,
                      std::string* error) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &State::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    state_->registered = RegisterClassExW(&windowClass) != 0;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD extendedStyle = WS_EX_CONTROLPARENT;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    // A fixed place, so that screenshots of it look the same on every run.
    state_->window = CreateWindowExW(extendedStyle, kClassName, Wide(title).c_str(), style, 40, 40,
                                     frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), state_.get());
    if (state_->window == nullptr) {
        *error = "cannot create the host window (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

uint64_t HostWindow::Handle() const {
    return reinterpret_cast<uint64_t>(state_->window);
}

void HostWindow::RunUntilClosed(uint64_t panel, const PositionReport& report) {
    State& state = *state_;
    state.panel = reinterpret_cast<HWND>(panel);
    state.report = report;
    state.FitAroundPanel();
    ShowWindow(state.window, SW_SHOW);
    UpdateWindow(state.window);
    SetForegroundWindow(state.window);
    if (const HWND first = GetNextDlgTabItem(state.panel, nullptr, FALSE); first != nullptr)
        SetFocus(first);
    if (report) {
        RECT frame{};
        GetWindowRect(state.window, &frame);
        report("position host 0 " + RectangleText(frame));
        state.ReportWindow("panel", state.panel);
        state.shown.insert(state.window);
        SetTimer(state.window, kReportTimer, kReportPeriodMs, nullptr);
    }
    MSG message{};
    state.closed = false;
    while (!state.closed && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && !state.ListOpen()) {
            state.closed = true;
            break;
        }
        if (IsDialogMessageW(state.DialogKeysTarget(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (report) KillTimer(state.window, kReportTimer);
}

}  // namespace host::os
