#pragma once
// A dialog of the plug-in DLL made into real windows: a top-level host window, the dialog from
// its template (as a child for a child template, owned otherwise), its controls read back in
// pixels, and a capture of what it drew.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/win32/dialog_template.h"

// The plug-in DLL, loaded once as the host loads it.
inline HMODULE PluginModule() {
    static HMODULE module = [] {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        const std::string path = MP3_PLUGIN_PATH;
        HMODULE loaded = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
        if (loaded == nullptr) throw std::runtime_error("LoadLibraryW failed");
        return loaded;
    }();
    return module;
}

struct ControlWindow {
    HWND window = nullptr;
    int id = 0;
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    RECT rect = {};  // in the dialog's client coordinates
};

inline bool Intersect(const RECT& a, const RECT& b) {
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

inline bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The combo boxes' heights: the toolkit measures entries ScaleForDpi(16) high, then sets the
// entries and the selection field to the height its form asks for. 20 stands in for the form's
// choice, so that the layout is checked with a field as tall as the lists will have.
constexpr int kEntryHeight = 16;
constexpr int kFieldHeight = 20;

class DialogWindow {
  public:
    // scale: 1 for 96 DPI; 1.5 lays the dialog out as at 144 DPI, from a font 1.5 times as large.
    DialogWindow(int id, double scale) : scale_(scale) {
        const DialogTemplate dialog = LoadDialogTemplate(PluginModule(), id);
        const std::vector<uint8_t> bytes =
            dialog.WithPointSize(static_cast<WORD>(dialog.pointSize * scale + 0.5));
        host_ = CreateWindowExW(0, HostClass(), L"resource test host",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1100, 700,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (host_ == nullptr) throw std::runtime_error("no host window");
        window_ = CreateDialogIndirectParamW(
            PluginModule(), reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), host_, Procedure,
            reinterpret_cast<LPARAM>(this));
        if (window_ == nullptr) throw std::runtime_error("CreateDialogIndirectParamW failed");
        if (dialog.style & WS_CHILD) SetWindowPos(window_, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsCombo(child)) {
                SendMessageW(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scaled(kFieldHeight));
                SendMessageW(child, CB_SETITEMHEIGHT, 0, Scaled(kEntryHeight));
            }
        }
        ShowWindow(window_, SW_SHOW);
        Pump();
    }
    ~DialogWindow() {
        DestroyWindow(window_);
        DestroyWindow(host_);
        Pump();
        if (entryFont_ != nullptr) DeleteObject(entryFont_);
    }
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    HWND Window() const { return window_; }
    int Scaled(int pixels) const { return static_cast<int>(pixels * scale_ + 0.5); }

    RECT Client() const {
        RECT client;
        GetClientRect(window_, &client);
        return client;
    }

    // Dialog units to pixels, by the dialog's own base units.
    RECT Pixels(int left, int top, int right, int bottom) const {
        RECT rect = {left, top, right, bottom};
        MapDialogRect(window_, &rect);
        return rect;
    }

    // The children in their order of creation, which is the keyboard's order.
    std::vector<ControlWindow> Controls() const {
        std::vector<ControlWindow> controls;
        for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            ControlWindow control;
            control.window = child;
            control.id = static_cast<int>(static_cast<short>(GetDlgCtrlID(child)));
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            control.className = name;
            control.text = Text(child);
            control.style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
            GetWindowRect(child, &control.rect);
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&control.rect), 2);
            controls.push_back(control);
        }
        return controls;
    }

    // Gives a combo box entries and selects the first, so that captures show what the lists
    // hold and text fits can be measured on the entry field.
    void Fill(int id, const std::vector<std::wstring>& entries) {
        HWND combo = GetDlgItem(window_, id);
        for (const std::wstring& entry : entries)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        Pump();
    }

    // Paint the logo and the help icon into the panel from now on.
    void ShowPanelArt() {
        art_ = true;
        InvalidateRect(window_, nullptr, TRUE);
        Pump();
    }

    // The entries' font, as the toolkit makes it: Tahoma, ScaleForDpi(13) pixels high.
    HFONT EntryFont() {
        if (entryFont_ == nullptr)
            entryFont_ = CreateFontW(-Scaled(13), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                     CLEARTYPE_QUALITY, 0, L"Tahoma");
        return entryFont_;
    }

    // What the dialog's client area shows, as RGBA rows from the top. Read from the window's own
    // surface, not the screen, since tests running beside this one may cover it; the frame is
    // left out, as under a display without a window manager nothing draws it.
    std::vector<uint8_t> Capture(int& width, int& height) const {
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const RECT client = Client();
        width = client.right;
        height = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC source = GetDC(window_);
        HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(source);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        const auto* bgra = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = bgra[i + 2];
            rgba[i + 1] = bgra[i + 1];
            rgba[i + 2] = bgra[i];
            rgba[i + 3] = 255;
        }
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        ReleaseDC(window_, source);
        return rgba;
    }

    static void Pump() {
        const DWORD until = GetTickCount() + 300;
        while (GetTickCount() < until) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
    }

    // The extent of text in a font, as DrawText lays it out with the given format.
    static SIZE Measure(HFONT font, const std::wstring& text, UINT format) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        RECT rect = {0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), -1, &rect, format | DT_CALCRECT);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    static std::wstring Text(HWND window) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    static bool IsCombo(HWND window) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        return _wcsicmp(name, L"ComboBox") == 0;
    }

  private:
    static LPCWSTR HostClass() {
        static const ATOM atom = [] {
            WNDCLASSW host = {};
            host.lpfnWndProc = DefWindowProcW;
            host.hInstance = GetModuleHandleW(nullptr);
            host.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
                        host.lpszClassName = L"ResourceTestHost";
            return RegisterClassW(&host);
        }();
        return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom));
    }

    // Only what the layout needs: the entry heights, and the entries drawn as the toolkit places
    // their text, so that captures show it.
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            return TRUE;
        }
        auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
        if (message == WM_MEASUREITEM) {
            // Sent while the dialog is still being made, before WM_INITDIALOG.
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measure->itemHeight = kEntryHeight;
            return TRUE;
        }
        if (message == WM_PAINT && self != nullptr && self->art_) {
            self->PaintArt();
            return TRUE;
        }
        if (message == WM_DRAWITEM && self != nullptr) {
            self->DrawEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    }

    // The logo and the help button's icon where the panel puts them, as a person will see them.
    void PaintArt() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        const RECT client = Client();
        auto* logo = static_cast<HBITMAP>(LoadImageW(PluginModule(), MAKEINTRESOURCEW(IDB_LAME_LOGO), IMAGE_BITMAP,
                                                     0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS));
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, logo);
        BitBlt(dc, client.right - 104, client.bottom - 40, 100, 36, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(logo);
        auto* help = static_cast<HICON>(
            LoadImageW(PluginModule(), MAKEINTRESOURCEW(IDI_HELP), IMAGE_ICON, 256, 256, LR_DEFAULTCOLOR));
        const RECT button = Pixels(284, 0, 284, 0);
        const int side = Scaled(24), shown = side * 2 / 3;
        DrawIconEx(dc, button.left + (side - shown) / 2, (side - shown) / 2, help, shown, shown, 0, nullptr,
                   DI_NORMAL);
        DestroyIcon(help);
        EndPaint(window_, &paint);
    }

    void DrawEntry(const DRAWITEMSTRUCT& item) {
        FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
        if (item.itemID == static_cast<UINT>(-1)) return;
        const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        RECT at = item.rcItem;
        at.left += Scaled(kFieldHeight);
        HGDIOBJ old = SelectObject(item.hDC, EntryFont());
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, RGB(0, 0, 0));
        DrawTextW(item.hDC, text.c_str(), -1, &at, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(item.hDC, old);
    }

    double scale_;
    HWND host_ = nullptr;
    HWND window_ = nullptr;
    HFONT entryFont_ = nullptr;
    bool art_ = false;
};
