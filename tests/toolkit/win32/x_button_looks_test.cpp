// The button's pictures and its life, without the mouse or the focus: states are painted directly
// or through the window's own WM_PAINT. The host windows are shown, and a shown window may cover
// what another test program finds under the mouse, so these too take their turn on the desktop.
#include "toolkit/win32/x_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "button_fixture.h"
#include "support/screenshot.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/button_description.h"
#include "toolkit/win32/screen_dpi.h"

using namespace button_fixture;
using namespace button_state;

namespace {

// What one look shows: the face at the left edge's middle, and the icon's first and last columns
// (the pressed look moves it one pixel right and down).
struct LookPixels {
    uint32_t face, iconLeft, pastIconRight;
};

LookPixels Read(const XButton& button) {
    return {PixelOf(button, 0, kSide / 2), PixelOf(button, kIconLeft, kSide / 2),
            PixelOf(button, kIconLeft + kIconShown, kSide / 2)};
}

constexpr LookPixels kNormalLook{kFace, kIconRed, kFace};
constexpr LookPixels kHotLook{kHot, kIconRed, kHot};
constexpr LookPixels kPressedLook{kPressed, kPressed, kIconRed};

void ExpectLook(const XButton& button, const LookPixels& expected, const std::string& name) {
    const LookPixels seen = Read(button);
    EXPECT_EQ(seen.face, expected.face) << name << ": face";
    EXPECT_EQ(seen.iconLeft, expected.iconLeft) << name << ": icon's first column";
    EXPECT_EQ(seen.pastIconRight, expected.pastIconRight) << name << ": after the icon";
}

}  // namespace

TEST(XButtonLooks, EachStateAndStylePaintsItsPicture) {
    struct Case {
        const char* name;
        int32_t state;
        bool toggle;
        std::optional<uint32_t> style;
        LookPixels look;
    } const cases[] = {
        {"normal", Normal, false, {}, kNormalLook},
        {"hot", Hot, false, {}, kHotLook},
        {"pressed", Pressed, false, {}, kPressedLook},
        // Without a hot-pressed look, hot while toggled is the pressed picture.
        {"hot toggled", HotToggled, false, {}, kPressedLook},
        {"hot without the hot look", Hot, false, button_style::FocusLook, kNormalLook},
        // Toggled: normal is drawn pressed and pressed normal; hot (the mouse away from the
        // click) becomes hot while toggled, which is the pressed picture here.
        {"toggled normal", Normal, true, {}, kPressedLook},
        {"toggled pressed", Pressed, true, {}, kNormalLook},
        {"toggled hot", Hot, true, {}, kPressedLook},
        {"toggled hot toggled", HotToggled, true, {}, kHotLook},
    };
    for (const Case& c : cases) {
        HostWindow host;
        ButtonSpec spec = ProbeSpec();
        spec.style = c.style;
        ProbeButton button;
        ASSERT_TRUE(button.Create(host.host, spec)) << c.name;
        button.SetToggle(c.toggle);
        button.Paint(nullptr, c.state, true);
        ExpectLook(button, c.look, c.name);
        EXPECT_EQ(button.State(), c.state) << c.name << ": the state is kept untranslated";
    }
}

TEST(XButtonLooks, ADisabledControlShowsItsDisabledLookUnlessSwitchedOff) {
    // The disabled look names an icon the program lacks, so it shows no icon at all.
    struct Case {
        const char* name;
        bool disabledLook;
        std::optional<uint32_t> style;
        LookPixels look;
    } const cases[] = {
        {"disabled look", true, {}, {kFace, kFace, kFace}},
        {"switched off", true, StyleForLooks(true, false) | button_style::NoDisabledLook, kHotLook},
        {"no disabled look", false, {}, kHotLook},
    };
    for (const Case& c : cases) {
        HostWindow host;
        ButtonSpec spec = ProbeSpec();
        spec.disabledLook = c.disabledLook;
        spec.style = c.style;
        spec.icon.disabledResourceId = kMissingResource;
        ProbeButton button;
        ASSERT_TRUE(button.Create(host.host, spec)) << c.name;
        EnableWindow(button.Window(), FALSE);
        button.Paint(nullptr, Hot, true);
        ExpectLook(button, c.look, c.name);
    }
}

TEST(XButtonLooks, WindowPaintReachesTheHostAsDrawItem) {
    HostWindow host;
    ProbeButton button;
    ASSERT_TRUE(button.Create(host.host, ProbeSpec()));
    button.Paint(nullptr, Pressed, true);
    // The work image is painted over with another state only through WM_DRAWITEM.
    button.SetToggle(true);
    InvalidateRect(button.Window(), nullptr, FALSE);
    UpdateWindow(button.Window());
    EXPECT_EQ(host.handled[WM_DRAWITEM], 1);
    ExpectLook(button, kNormalLook, "toggled pressed, drawn by the window's paint");
    // What the window shows is the work image.
    HDC screen = GetDC(button.Window());
    EXPECT_EQ(PixelAt(screen, kIconLeft, kSide / 2), kIconRed);
    ReleaseDC(button.Window(), screen);
}

TEST(XButtonLooks, AnUnchangedStateWithoutAContextPaintsNothing) {
    HostWindow host;
    ProbeButton button;
    ASSERT_TRUE(button.Create(host.host, ProbeSpec()));
    button.Paint(nullptr, Hot, true);
    button.SetToggle(true);  // would change the picture if it were painted again
    button.Paint(nullptr, Hot, false);
    ExpectLook(button, kHotLook, "unchanged, not forced");
    button.Paint(nullptr, Normal, false);
    ExpectLook(button, kPressedLook, "changed");
}

TEST(XButtonLooks, CornersRoundTheHotFaceAndTheBackgroundImageIsTheFaceColour) {
    HostWindow host;
    ButtonSpec spec = ProbeSpec();
    spec.cornerSize = 14;
    ProbeButton button;
    ASSERT_TRUE(button.Create(host.host, spec));
    button.Paint(nullptr, Hot, true);
    EXPECT_EQ(PixelOf(button, 0, 0), kFace) << "outside the rounded corner";
    EXPECT_EQ(PixelOf(button, kSide / 2, 0), kHot) << "the top edge's middle";
    EXPECT_EQ(PixelAt(button.BackgroundImage().Context(), 5, 5), GetSysColor(COLOR_BTNFACE));
}

TEST(XButtonLooks, TheBackgroundIsReadAtTheButtonsPlaceInTheGivenBitmap) {
    HostWindow host;
    // Left half blue, right half green, split at x = 30; the button starts at x = 10.
    MemoryBitmap picture;
    ASSERT_TRUE(picture.Create(nullptr, 100, 100));
    BrushHolder blue, green;
    blue.Set(0xFF0000);
    green.Set(0x00FF00);
    picture.Fill(blue.Brush());
    RECT right{30, 0, 100, 100};
    FillRect(picture.Context(), &right, green.Brush());
    // Handed over unselected, as a resource bitmap would be.
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(picture.Bitmap(), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    ButtonSpec spec = ProbeSpec(10, 10);
    spec.background = copy;
    ProbeButton button;
    ASSERT_TRUE(button.Create(host.host, spec));
    EXPECT_EQ(PixelAt(button.BackgroundImage().Context(), 19, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(button.BackgroundImage().Context(), 20, 5), 0x00FF00u);
    button.TakeDown();
    DeleteObject(copy);
}

TEST(XButtonLooks, HelpButtonSpecIsTheFlatScaledHelpSquare) {
    const ButtonSpec spec = HelpButtonSpec(7, 9, nullptr);
    EXPECT_EQ(spec.x, 7);
    EXPECT_EQ(spec.y, 9);
    EXPECT_EQ(spec.width, ScaleForDpi(24));
    EXPECT_EQ(spec.height, ScaleForDpi(24));
    EXPECT_EQ(spec.cornerSize, ScaleForDpi(14));
    EXPECT_EQ(spec.backgroundColour, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(spec.hotColour, 0xD7D7D7u);
    EXPECT_EQ(spec.pressedColour, 0xBEBEBEu);
    EXPECT_EQ(spec.focusColour, 0xD77800u);
    EXPECT_EQ(spec.borderColour, kNoColour);
    EXPECT_EQ(spec.icon.resourceId, 118);
    EXPECT_EQ(spec.icon.loadSize, 256);
    EXPECT_EQ(ReducedIconSize(spec.icon.loadSize, spec.icon.scale), ScaleForDpi(24) * 2 / 3);
    EXPECT_EQ(spec.text, u"?");
    EXPECT_TRUE(spec.label.empty());
}

#ifdef MP3_PLUGIN_PATH
// The plug-in's own help icon, read from the DLL as a resource file, in the panel's help button.
TEST(XButtonLooks, HelpButtonShowsThePluginsIconOnEachFace) {
    const std::wstring path(MP3_PLUGIN_PATH, MP3_PLUGIN_PATH + sizeof MP3_PLUGIN_PATH - 1);
    HMODULE plugin = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(plugin, nullptr) << GetLastError();
    HostWindow host;
    const ButtonSpec spec = HelpButtonSpec(10, 10, plugin);
    ProbeButton button;
    ASSERT_TRUE(button.Create(host.host, spec));
    const int side = spec.width;
    const int iconSide = ReducedIconSize(spec.icon.loadSize, spec.icon.scale);
    const int iconStart = (side - iconSide) / 2;
    struct Look {
        int32_t state;
        uint32_t face;
    } const looks[] = {
        {Normal, spec.backgroundColour}, {Hot, spec.hotColour}, {Pressed, spec.pressedColour}};
    // The three faces side by side, four times enlarged, for a person to look at.
    constexpr int kZoom = 4;
    png::Image sheet;
    sheet.width = side * kZoom * 3;
    sheet.height = side * kZoom;
    sheet.pixels.resize(static_cast<size_t>(sheet.width) * sheet.height);
    for (int index = 0; index < 3; ++index) {
        const Look& look = looks[index];
        button.Paint(nullptr, look.state, true);
        int blue = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const uint32_t pixel = PixelOf(button, x, y);
                const int red = pixel & 0xFF, green = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
                blue += b > red + 60 && b > green + 30 ? 1 : 0;
                for (int dy = 0; dy < kZoom; ++dy) {
                    for (int dx = 0; dx < kZoom; ++dx) {
                        sheet.pixels[static_cast<size_t>(y * kZoom + dy) * sheet.width +
                                     (index * side + x) * kZoom + dx] =
                            (red << 16) | (green << 8) | b;
                    }
                }
            }
        }
        EXPECT_GT(blue, iconSide) << "the blue question mark on face " << index;
        // Nothing of the icon outside its two-thirds square; the face shows around it.
        EXPECT_EQ(PixelOf(button, iconStart - 2, side / 2), look.face) << index;
        EXPECT_EQ(PixelOf(button, side / 2, iconStart - 2), look.face) << index;
        EXPECT_EQ(PixelOf(button, 0, 0), spec.backgroundColour) << "a rounded corner on " << index;
    }
    EXPECT_FALSE(screenshot::Save(sheet, "help_button_faces").empty());
    button.TakeDown();
    FreeLibrary(plugin);
}
#endif

TEST(XButtonLooks, BadInputMakesNothingAndDrawsNothing) {
    ButtonHost windowless;
    ProbeButton orphan;
    EXPECT_FALSE(orphan.Create(windowless, ProbeSpec())) << "a host without a window";
    orphan.Paint(nullptr, Hot, true);  // nothing to paint, nothing to crash
    EXPECT_FALSE(orphan.ShowMenu(nullptr));

    HostWindow host;
    ButtonSpec empty = ProbeSpec();
    empty.width = 0;
    empty.height = 0;
    ProbeButton flat;
    EXPECT_TRUE(flat.Create(host.host, empty));
    flat.Paint(nullptr, Pressed, true);
    EXPECT_TRUE(flat.WorkImage().IsEmpty());

    // A missing icon leaves the face alone.
    ButtonSpec missing = ProbeSpec();
    missing.icon.resourceId = kMissingResource;
    ProbeButton plain;
    ASSERT_TRUE(plain.Create(host.host, missing));
    plain.Paint(nullptr, Normal, true);
    EXPECT_EQ(PixelOf(plain, kSide / 2, kSide / 2), kFace);

    // WM_DRAWITEM for a window that is no button of this host is left to others.
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_OWNERDRAW, 0, 0, 5, 5,
                                    host.window, nullptr, nullptr, nullptr);
    DRAWITEMSTRUCT item{};
    item.hwndItem = stranger;
    int32_t handled = 0;
    host.host.RouteMessage(host.window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item), &handled);
    EXPECT_EQ(handled, 0);
    DestroyWindow(stranger);
}

TEST(XButtonLooks, ButtonsAndHostsGoInEitherOrder) {
    auto host = std::make_unique<HostWindow>();
    auto first = std::make_unique<ProbeButton>();
    ProbeButton second;
    ASSERT_TRUE(first->Create(host->host, ProbeSpec(10, 10)));
    ASSERT_TRUE(second.Create(host->host, ProbeSpec(60, 10)));
    second.SetPartner(first.get());
    first.reset();  // leaves the host's list, and its partner forgets it
    SendMessageW(host->window, WM_MOUSEMOVE, 0, 0);
    host.reset();  // clears the host: the second button's window goes
    EXPECT_EQ(second.Window(), nullptr);
    second.Paint(nullptr, Hot, true);

    // The host's window destroyed by the platform before the host is cleared.
    HostWindow gone;
    ASSERT_TRUE(second.Create(gone.host, ProbeSpec()));
    DestroyWindow(gone.window);
    EXPECT_EQ(second.Window(), nullptr);
    int32_t handled = 0;
    gone.host.RouteMessage(gone.window, WM_MOUSEMOVE, 0, 0, &handled);
    gone.host.RouteMessage(gone.window, WM_TIMER, gone.host.TimerId(), 0, &handled);
    second.Paint(nullptr, Pressed, true);
}

TEST(XButtonLooks, HundredCreateAndClearCyclesLeakNoObjects) {
    HostWindow host;
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"sub");
    auto cycle = [&] {
        ProbeButton plain, withMenu;
        ButtonSpec spec = ProbeSpec(10, 10);
        spec.cornerSize = 6;
        spec.label = u"Go";
        spec.disabledLook = true;
        spec.toolTip = u"hint";
        ASSERT_TRUE(plain.Create(host.host, spec));
        spec.x = 60;
        spec.menu = menu;
        ASSERT_TRUE(withMenu.Create(host.host, spec));
        plain.Paint(nullptr, Hot, true);
        withMenu.Paint(nullptr, Pressed, true);
        host.host.Clear();
    };
    // The hints' manager thread ends on its own after the last hint goes, and with it whatever
    // the platform made for that thread: counts are read once it has gone.
    auto settled = [] {
        message_pump::PumpUntil([] { return !XToolTip::ManagerRunning(); }, 10000);
        return CountGuiResources();
    };
    // Away from the buttons, so that no hint shows: the first one shown loads the arrow cursor,
    // which stays.
    HostWindow::MoveCursor({GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
    cycle();  // the first one loads what stays loaded (fonts, system brushes)
    const GuiResources before = settled();
    constexpr DWORD kCycles = 100;
    for (DWORD i = 0; i < kCycles; ++i) cycle();
    const GuiResources after = settled();
    // A leak of the button's would leave an object or more per cycle. Under Wine, run beside the
    // rest of the suite, the process's GDI count can also grow by one once in a while on its own
    // (the platform's caches); a few are allowed for that, far fewer than the cycles.
    constexpr DWORD kPlatformSlack = 3;
    EXPECT_LE(after.gdi, before.gdi + kPlatformSlack) << "over " << kCycles << " cycles";
    EXPECT_EQ(after.user, before.user);
    DestroyMenu(menu);
}
