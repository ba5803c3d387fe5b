// The icons and the logo of the plug-in DLL, loaded the way the panel and the lists load them,
// and read back pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/win32/dialog_template.h"
#include "resources/win32/dialog_window.h"

namespace {

const int kIconSizes[] = {16, 24, 32, 48, 256};

struct Pixel {
    uint8_t r, g, b, a;
    bool Opaque() const { return a >= 224; }
    bool Grey() const { return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 40 && r < 216; }
    bool Black() const { return r < 60 && g < 60 && b < 60; }
    bool White() const { return r > 230 && g > 230 && b > 230; }
    bool Blue() const { return b > 150 && r < 100 && g < 160; }
};

// A bitmap's pixels as 32-bit rows from the top.
std::vector<Pixel> Pixels(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bgra.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    std::vector<Pixel> pixels;
    if (rows != height) return pixels;
    for (size_t i = 0; i < bgra.size(); i += 4) pixels.push_back({bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]});
    return pixels;
}

struct LoadedIcon {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    const Pixel& At(double fx, double fy) const {
        return pixels[static_cast<size_t>(fy * height) * width + static_cast<size_t>(fx * width)];
    }
};

LoadedIcon LoadIconAt(int id, int size) {
    LoadedIcon icon;
    auto* handle = static_cast<HICON>(
        LoadImageW(PluginModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (handle == nullptr) return icon;
    ICONINFO info = {};
    if (GetIconInfo(handle, &info)) {
        BITMAP colour = {};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        icon.width = colour.bmWidth;
        icon.height = colour.bmHeight;
        icon.pixels = Pixels(info.hbmColor, icon.width, icon.height);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    DestroyIcon(handle);
    return icon;
}

// Each size is stored in the icon, in 32 bits, so none is made by scaling another down.
TEST(IconResources, EachIconHoldsEverySizeIn32Bits) {
    for (int id : {IDI_HELP, IDI_CHANNELS, IDI_FREQUENCY}) {
        SCOPED_TRACE(id);
        const auto [data, size] = ResourceBytes(PluginModule(), id, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
        ASSERT_NE(data, nullptr);
        WORD count;
        std::memcpy(&count, data + 4, 2);
        std::vector<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            const uint8_t* entry = data + 6 + 14 * i;  // GRPICONDIRENTRY
            WORD bits;
            std::memcpy(&bits, entry + 6, 2);
            EXPECT_EQ(bits, 32);
            EXPECT_EQ(entry[0], entry[1]);
            sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
        }
        EXPECT_EQ(sizes, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));
    }
}

// Edges blend into the background through partial alpha rather than stair steps.
TEST(IconResources, LoadAtEverySizeWithSoftEdges) {
    for (int id : {IDI_HELP, IDI_CHANNELS, IDI_FREQUENCY})
        for (int size : kIconSizes) {
            SCOPED_TRACE(std::to_string(id) + " at " + std::to_string(size));
            const LoadedIcon icon = LoadIconAt(id, size);
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(size) * size);
            int partial = 0;
            for (const Pixel& p : icon.pixels) partial += p.a > 0 && p.a < 224;
            // The speakers stand on whole pixels at 16, where softening them would only blur.
            if (id != IDI_CHANNELS || size > 16) {
                EXPECT_GT(partial, 0);
            }
            // The speakers reach the edges at 16 pixels; the round icons leave their corners clear.
            if (id != IDI_CHANNELS) {
                EXPECT_EQ(icon.At(0, 0).a, 0) << "the corner must stay transparent";
            }
        }
}

// Down the middle of the help icon: ring, disc, the question mark's hook, its dot, disc, ring.
TEST(IconResources, HelpIsABlueQuestionMarkInAWhiteDiscWithABlackRing) {
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const LoadedIcon icon = LoadIconAt(IDI_HELP, size);
        ASSERT_EQ(icon.width, size);
        std::string seen;
        for (int y = 0; y < size; ++y) {
            const Pixel& p = icon.pixels[static_cast<size_t>(y) * size + size / 2];
            if (!p.Opaque()) continue;
            const char kind = p.Black() ? 'k' : p.White() ? 'w' : p.Blue() ? 'b' : 0;
            if (kind != 0 && (seen.empty() || seen.back() != kind)) seen.push_back(kind);
        }
        // The hook's top and the stem with the dot below, the dot apart from the stem.
        EXPECT_EQ(seen.substr(0, 3), "kwb") << seen;
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.substr(seen.size() - 3), "bwk") << seen;
        EXPECT_NE(seen.find("bwb"), std::string::npos) << seen;
    }
}

TEST(IconResources, ChannelsAreGreySpeakersAtTheCornersAndTopMiddleAroundTheListener) {
    const struct {
        double x, y;
        bool speaker;
    } places[] = {
        {0.12, 0.12, true}, {0.5, 0.12, true}, {0.88, 0.12, true}, {0.12, 0.88, true},
        {0.88, 0.88, true}, {0.5, 0.5, true},  // the listener
        {0.12, 0.5, false}, {0.88, 0.5, false}, {0.5, 0.88, false}, {0.5, 0.32, false},
    };
    for (int size : kIconSizes) {
        const LoadedIcon icon = LoadIconAt(IDI_CHANNELS, size);
        ASSERT_EQ(icon.width, size);
        for (const auto& place : places) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(place.x) + ", " + std::to_string(place.y));
            const Pixel& p = icon.At(place.x, place.y);
            if (place.speaker) {
                EXPECT_TRUE(p.Opaque());
                EXPECT_TRUE(p.Grey()) << int(p.r) << " " << int(p.g) << " " << int(p.b);
            } else {
                EXPECT_EQ(p.a, 0);
            }
        }
    }
}

// A wave that crosses the middle line and swings above and below it, all in grey.
TEST(IconResources, FrequencyIsAGreyWaveform) {
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const LoadedIcon icon = LoadIconAt(IDI_FREQUENCY, size);
        ASSERT_EQ(icon.width, size);
        int above = 0, below = 0, notGrey = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Pixel& p = icon.pixels[static_cast<size_t>(y) * size + x];
                if (!p.Opaque()) continue;
                notGrey += !p.Grey();
                if (y < size / 3) ++above;
                if (y >= size - size / 3) ++below;
            }
        EXPECT_EQ(notGrey, 0);
        EXPECT_GT(above, 0);
        EXPECT_GT(below, 0);
        int crossings = 0;
        bool inside = false;
        for (int x = 0; x < size; ++x) {
            const bool opaque = icon.pixels[static_cast<size_t>(size / 2) * size + x].a > 128;
            crossings += opaque && !inside;
            inside = opaque;
        }
        EXPECT_GE(crossings, 3) << "the middle line should cut the wave several times";
    }
}

// ---------------------------------------------------------------- the logo

constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST(LogoResource, StoredAs8BitPaletteWithMagentaFirstPixel) {
    const auto [data, size] = ResourceBytes(PluginModule(), IDB_LAME_LOGO, MAKEINTRESOURCEW(2));  // RT_BITMAP
    ASSERT_NE(data, nullptr);
    BITMAPINFOHEADER header;
    ASSERT_GE(size, sizeof header);
    std::memcpy(&header, data, sizeof header);
    EXPECT_EQ(header.biWidth, 100);
    ASSERT_EQ(header.biHeight, 36);  // rows from the bottom
    ASSERT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    const DWORD colours = header.biClrUsed != 0 ? header.biClrUsed : 256;
    const uint8_t* palette = data + header.biSize;
    const uint8_t* rows = palette + 4 * colours;
    ASSERT_LE(static_cast<size_t>(rows - data) + 100u * 36u, size);
    auto colour = [&](uint8_t index) {
        return RGB(palette[4 * index + 2], palette[4 * index + 1], palette[4 * index]);
    };
    const uint8_t first = rows[35 * 100];  // the top row is stored last
    EXPECT_EQ(colour(first), kMagenta);
    // LR_LOADMAP3DCOLORS would turn these greys into the system's 3-D colours, and LR_LOADTRANSPARENT
    // every entry of the first pixel's colour into the window colour.
    for (DWORD i = 0; i < colours; ++i) {
        const COLORREF c = colour(static_cast<uint8_t>(i));
        EXPECT_TRUE(c != RGB(128, 128, 128) && c != RGB(192, 192, 192) && c != RGB(223, 223, 223)) << i;
        if (i != first) {
            EXPECT_NE(c, kMagenta) << i;
        }
    }
}

// As the panel loads it: the background takes the dialog's face colour, the letters keep theirs.
TEST(LogoResource, LoadsWithTheFaceColourBehindColouredLetters) {
    auto* bitmap = static_cast<HBITMAP>(LoadImageW(PluginModule(), MAKEINTRESOURCEW(IDB_LAME_LOGO),
                                                   IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS));
    ASSERT_NE(bitmap, nullptr);
    BITMAP shape = {};
    GetObjectW(bitmap, sizeof shape, &shape);
    EXPECT_EQ(shape.bmWidth, 100);
    EXPECT_EQ(shape.bmHeight, 36);
    const std::vector<Pixel> pixels = Pixels(bitmap, 100, 36);
    DeleteObject(bitmap);
    ASSERT_EQ(pixels.size(), 100u * 36u);
    // With LR_LOADMAP3DCOLORS beside it, LR_LOADTRANSPARENT gives the face colour, not the window's.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    auto is = [](const Pixel& p, COLORREF c) { return RGB(p.r, p.g, p.b) == c; };
    for (size_t corner : {size_t{0}, size_t{99}, size_t{35 * 100}, size_t{35 * 100 + 99}})
        EXPECT_TRUE(is(pixels[corner], face)) << corner;
    // Each letter's own colour, as a hue that dominates: red, orange, green, blue.
    int red = 0, orange = 0, green = 0, blue = 0, magenta = 0;
    for (const Pixel& p : pixels) {
        red += p.r > 180 && p.g < 80 && p.b < 80;
        orange += p.r > 200 && p.g > 90 && p.g < 160 && p.b < 60;
        green += p.g > 120 && p.r < 80 && p.b < 100;
        blue += p.b > 180 && p.r < 60 && p.g < 140;
        magenta += p.r > 200 && p.g < 60 && p.b > 200;
    }
    EXPECT_GT(red, 40);
    EXPECT_GT(orange, 40);
    EXPECT_GT(green, 40);
    EXPECT_GT(blue, 40);
    EXPECT_EQ(magenta, 0) << "magenta shows through";
}

}  // namespace
