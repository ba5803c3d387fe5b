#pragma once
// A visible top-level window whose procedure offers every message to a route first, as a form's
// OnRawMessage hands its messages to its controls; what the route leaves unhandled goes to
// DefWindowProcW. One at a time per process.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class RoutingParent {
  public:
    using Route = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, int32_t*)>;

    Route route;
    // Every WM_DRAWITEM the window received, to see what a control asked for.
    std::vector<DRAWITEMSTRUCT> drawn;
    HWND window = nullptr;

    RoutingParent() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ToolkitTestRoutingParent";
        RegisterClassW(&windowClass);  // a second registration fails harmlessly
        Current() = this;
        window = CreateWindowExW(0, L"ToolkitTestRoutingParent", L"toolkit test",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 260, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~RoutingParent() {
        if (window != nullptr) DestroyWindow(window);
        Current() = nullptr;
    }
    RoutingParent(const RoutingParent&) = delete;
    RoutingParent& operator=(const RoutingParent&) = delete;

    HWND AddChild(const wchar_t* windowClass, DWORD style, int id, RECT place) const {
        return CreateWindowExW(0, windowClass, nullptr, WS_CHILD | WS_VISIBLE | style, place.left,
                               place.top, place.right - place.left, place.bottom - place.top, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

  private:
    static RoutingParent*& Current() {
        static RoutingParent* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        RoutingParent* parent = Current();
        if (parent != nullptr && message == WM_DRAWITEM) {
            parent->drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        }
        if (parent != nullptr && parent->route) {
            int32_t handled = 0;
            const LRESULT result = parent->route(window, message, wParam, lParam, &handled);
            if (handled != 0) return result;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};
