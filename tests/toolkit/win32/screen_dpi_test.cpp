/*
 * Compares ScreenDpi with the screen's LOGPIXELSX; ScaleForDpi rounds down, so 14 at 120 dpi gives
 * 17.
 */
#include "toolkit/win32/screen_dpi.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(ScreenDpi, IsTheScreensHorizontalResolution) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(ScreenDpi(), dpi);
    EXPECT_EQ(ScaleForDpi(96), dpi);
    EXPECT_EQ(ScaleForDpi(14), 14 * dpi / 96);
}
