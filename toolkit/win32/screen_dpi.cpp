#include "toolkit/win32/screen_dpi.h"

#include <windows.h>

#include <atomic>

#include "toolkit/dpi_scale.h"

namespace {

// -1 until the first read. Every reader gets the same value, so a race only repeats the read.
std::atomic<int32_t> screenDpi{-1};

int32_t ReadScreenDpi() {
    HDC screen = GetDC(nullptr);
    int32_t dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int32_t ScreenDpi() {
    int32_t dpi = screenDpi.load(std::memory_order_relaxed);
    if (dpi < 0) {
        dpi = ReadScreenDpi();
        screenDpi.store(dpi, std::memory_order_relaxed);
    }
    return dpi;
}

int32_t ScaleForDpi(int32_t value) { return ScaleByDpi(value, ScreenDpi()); }
