#pragma once
// Counts of the live GDI and user objects of this process that mean something under Wine too.
// Wine answers GetGuiResources with 0 for every process (the call is a stub there), so a
// before-and-after comparison of its counts passes whatever leaks. Wine's handles can be probed
// instead: a GDI or user handle is a table index in its low word, and a handle whose upper word is
// 0 names whatever lives at that index. Tests that compare counts should warm up first: the first
// window, menu or icon of a kind loads objects that stay for the life of the process.
#include <windows.h>

#include "support/gui_resources.h"

namespace gui_object_count_detail {

constexpr UINT_PTR kHandleIndices = 0x10000;

inline DWORD ProbeGdiObjects() {
    DWORD count = 0;
    for (UINT_PTR index = 1; index < kHandleIndices; ++index) {
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0 ? 1 : 0;
    }
    return count;
}

inline bool IsOwnWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// EnumChildWindows reaches every descendant, not only the children.
inline BOOL CALLBACK CountOwnDescendant(HWND window, LPARAM counter) {
    if (IsOwnWindow(window)) ++*reinterpret_cast<DWORD*>(counter);
    return TRUE;
}

inline BOOL CALLBACK CountOwnTopLevel(HWND window, LPARAM counter) {
    if (!IsOwnWindow(window)) return TRUE;
    ++*reinterpret_cast<DWORD*>(counter);
    EnumChildWindows(window, &CountOwnDescendant, counter);
    return TRUE;
}

// This process's windows, menus, icons and cursors. Icons are told by GetIconInfo, whose bitmaps
// are given back at once, so count GDI objects first.
inline DWORD ProbeUserObjects() {
    DWORD count = 0;
    EnumWindows(&CountOwnTopLevel, reinterpret_cast<LPARAM>(&count));
    for (UINT_PTR index = 0; index < kHandleIndices; ++index) {
        const HANDLE handle = reinterpret_cast<HANDLE>(index);
        if (IsMenu(static_cast<HMENU>(handle))) {
            ++count;
            continue;
        }
        ICONINFO parts{};
        if (GetIconInfo(static_cast<HICON>(handle), &parts)) {
            ++count;
            if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
            if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
        }
    }
    return count;
}

}  // namespace gui_object_count_detail

// GetGuiResources where it answers, the probed counts where it does not.
inline GuiResources CountLiveGuiObjects() {
    GuiResources counts = CountGuiResources();
    if (counts.gdi == 0 && counts.user == 0) {
        counts.gdi = gui_object_count_detail::ProbeGdiObjects();
        counts.user = gui_object_count_detail::ProbeUserObjects();
    }
    return counts;
}
