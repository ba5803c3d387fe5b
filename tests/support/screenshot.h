#pragma once
// Screenshots for window tests: what the screen shows, read back with BitBlt into a 32-bit DIB and
// saved as a PNG under the build folder, so that a person can look at what a test drew.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/png_writer.h"

namespace screenshot {

// The screen's pixels inside rect (screen coordinates), clipped to the screen; empty on failure.
inline png::Image CaptureRect(RECT rect) {
    png::Image image;
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, screenWidth);
    rect.bottom = std::min<LONG>(rect.bottom, screenHeight);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return image;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top, as the PNG stores them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            const auto* pixels = static_cast<const uint32_t*>(bits);
            image.width = width;
            image.height = height;
            image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
            for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
        }
        SelectObject(memory, previous);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

inline png::Image CaptureScreen() {
    return CaptureRect({0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        GetSystemMetrics(SM_CYVIRTUALSCREEN)});
}

// What the screen shows where the window is, with whatever lies on top of it (a tooltip).
inline png::Image CaptureWindow(HWND window) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return {};
    return CaptureRect(rect);
}

// Saves under <build folder>/screenshots/<name>.png; the path written, or empty on failure.
inline std::string Save(const png::Image& image, const std::string& name) {
#ifdef MP3_WINDOWS_BUILD_DIR
    const std::filesystem::path folder = std::filesystem::path(MP3_WINDOWS_BUILD_DIR) / "screenshots";
#else
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
#endif
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (name + ".png")).string();
    return png::Write(path, image) ? path : std::string();
}

}  // namespace screenshot
