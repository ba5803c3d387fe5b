#pragma once
// The process's GDI and user objects counted as CountProcessGuiObjects does, and under Wine its
// menus, icons and cursors as well, which that count leaves out there: a button that loses a
// loaded menu or an icon shows only so. A Wine user handle is a table index in its low word, and
// a handle whose upper word is 0 names whatever of this process lives at that index.
#include <windows.h>

#include "support/gui_resources.h"

namespace gui_object_count_detail {

// Icons are told by GetIconInfo, whose bitmaps are given back at once.
inline DWORD MenusAndIcons() {
    DWORD count = 0;
    for (UINT_PTR index = 0; index < 0x10000; ++index) {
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

inline GuiResources CountLiveGuiObjects() {
    if (const GuiResources system = CountGuiResources(); system.gdi != 0) return system;
    // GDI first: the probe of the icons makes and deletes bitmaps.
    GuiResources counts = CountProcessGuiObjects();
    counts.user += gui_object_count_detail::MenusAndIcons();
    return counts;
}
