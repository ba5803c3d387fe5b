#pragma once
// Counts of the process's GDI and user objects, to show that create and release cycles give back
// everything they made.
//
// Windows answers GetGuiResources. Wine answers 0 for both, so there the live objects are found by
// probing handle values: Wine forms a GDI handle as its slot in a 16-bit table with a generation
// in the high word, and a user handle (window, menu, icon, cursor) as 0x20 + 2 × slot, likewise;
// both tables take a handle whose high word is 0 as naming the slot's current object. Every slot
// is asked once: GetObjectType for GDI, and IsWindow (of this process), IsMenu and GetIconInfo for
// user objects.
#include <windows.h>

#include <cstdint>

struct GuiResources {
    DWORD gdi = 0;
    DWORD user = 0;
    bool operator==(const GuiResources&) const = default;
};

namespace gui_resources_detail {

inline DWORD ProbeGdiObjects() {
    DWORD count = 0;
    for (uintptr_t slot = 1; slot <= 0xFFFF; ++slot)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++count;
    return count;
}

inline bool IsOwnWindow(HWND window) {
    DWORD process = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &process) != 0 &&
           process == GetCurrentProcessId();
}

inline bool IsIcon(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return true;
}

inline DWORD ProbeUserObjects() {
    DWORD count = 0;
    for (uintptr_t value = 0x20; value <= 0xFFEF; value += 2) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (IsOwnWindow(static_cast<HWND>(handle)) || IsMenu(static_cast<HMENU>(handle)) ||
            IsIcon(static_cast<HICON>(handle)))
            ++count;
    }
    return count;
}

}  // namespace gui_resources_detail

inline GuiResources CountGuiResources() {
    GuiResources counts{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                        GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
    // A process that has drawn anything holds stock objects at least: 0 means nobody counted.
    if (counts.gdi == 0) counts.gdi = gui_resources_detail::ProbeGdiObjects();
    if (counts.user == 0) counts.user = gui_resources_detail::ProbeUserObjects();
    return counts;
}

// 0x00BBGGRR, as GetPixel answers; CLR_INVALID outside the bitmap.
inline uint32_t PixelAt(HDC context, int x, int y) { return GetPixel(context, x, y); }
