#pragma once
// Counts of the process's GDI and user objects, to show that create and release cycles give back
// everything they made.
#include <windows.h>

#include <cstdint>

struct GuiResources {
    DWORD gdi = 0;
    DWORD user = 0;
    bool operator==(const GuiResources&) const = default;
};

inline GuiResources CountGuiResources() {
    return {GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
            GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
}

// 0x00BBGGRR, as GetPixel answers; CLR_INVALID outside the bitmap.
inline uint32_t PixelAt(HDC context, int x, int y) { return GetPixel(context, x, y); }
