/*
 * Loads fixture icons through IconHolder and LoadIconScaled, then checks their measured size,
 * their drawn colour and the objects they leave behind. The size test paints the icon into a
 * MemoryBitmap of the same size and reads the centre pixel, which tells which image of the
 * resource was chosen. The last test compares object counts around repeated loads.
 */
#include "toolkit/win32/icons.h"

#include <gtest/gtest.h>

#include "fixtures/fixture_ids.h"
#include "support/gui_resources.h"
#include "toolkit/win32/memory_bitmap.h"

TEST(Icons, LoadedAtTheRequestedSize) {
    struct Case {
        int32_t size;
        uint32_t centre;  // the 32-pixel image is red, the 16-pixel one green
    } const cases[] = {{32, 0x0000FF}, {16, 0x00FF00}, {24, 0x0000FF}, {48, 0x0000FF}};
    // Sizes 24 and 48 have no image of their own, and red at the centre means both were scaled
    // from the 32-pixel one.
    for (const Case& c : cases) {
        IconHolder icon;
        ASSERT_TRUE(icon.LoadScaled(nullptr, kFixtureIcon, c.size, c.size)) << c.size;
        EXPECT_EQ(IconWidth(icon.Get()), c.size);
        EXPECT_EQ(IconHeight(icon.Get()), c.size);
        MemoryBitmap canvas;
        ASSERT_TRUE(canvas.Create(nullptr, c.size, c.size));
        DrawIconEx(canvas.Context(), 0, 0, icon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
        EXPECT_EQ(PixelAt(canvas.Context(), c.size / 2, c.size / 2), c.centre) << c.size;
    }
}

TEST(Icons, MissingResourcesAndNullIcons) {
    EXPECT_EQ(LoadIconScaled(nullptr, kMissingResource, 16, 16), nullptr);
    EXPECT_EQ(LoadIconScaled(GetModuleHandleW(L"kernel32.dll"), kFixtureIcon, 16, 16), nullptr);
    IconHolder icon;
    ASSERT_TRUE(icon.LoadScaled(nullptr, kFixtureIcon, 16, 16));
    // A failed load also drops the icon held before, so the holder ends up null.
    EXPECT_FALSE(icon.LoadScaled(nullptr, kMissingResource, 16, 16));
    EXPECT_EQ(icon.Get(), nullptr);
    EXPECT_EQ(IconWidth(nullptr), 0);
    EXPECT_EQ(IconHeight(nullptr), 0);
}

// A black-and-white icon keeps both masks in one bitmap and has no colour bitmap to measure.
TEST(Icons, AnIconWithoutAColourBitmapMeasuresZero) {
    const BYTE andMask[4 * 16] = {};
    const BYTE xorMask[4 * 16] = {};
    HICON monochrome = CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andMask, xorMask);
    ASSERT_NE(monochrome, nullptr);
    EXPECT_EQ(IconWidth(monochrome), 0);
    EXPECT_EQ(IconHeight(monochrome), 0);
    DestroyIcon(monochrome);
}

TEST(Icons, LoadingAndMeasuringGiveBackEveryObject) {
    // One load before the baseline keeps first-use objects out of the comparison.
    IconHolder warm;
    warm.LoadScaled(nullptr, kFixtureIcon, 24, 24);
    warm.Release();
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 50; ++i) {
        IconHolder icon;
        icon.LoadScaled(nullptr, kFixtureIcon, 24, 24);
        IconWidth(icon.Get());
        IconHeight(icon.Get());
        icon.LoadScaled(nullptr, kFixtureIcon, 16, 16);  // destroys the first
        IconHolder moved = std::move(icon);
    }
    EXPECT_EQ(CountGuiResources(), before);
}
