// Tooltips with the real manager thread and the real mouse, moved with SetCursorPos. Waits are
// bounded by seconds; what must not happen early is checked against a lower bound.
#include "toolkit/win32/x_tool_tip.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "support/gui_resources.h"
#include "support/message_pump.h"
#include "support/screenshot.h"
#include "toolkit/win32/tool_tip_manager.h"

namespace {

constexpr DWORD kBound = 10000;

// A visible top-level window with a button as the target, at a place of the test's choosing. It
// stays on top: other test programs open windows on the same desktop at the same time, and one
// of them under the mouse would take the tooltip down as a user's mouse leaving would.
class TargetWindow {
  public:
    explicit TargetWindow(int x = 300, int y = 300) {
        host_ = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_BORDER, x, y, 400,
                                200, nullptr, nullptr, nullptr, nullptr);
        target_ = CreateWindowExW(0, L"BUTTON", L"Target", WS_CHILD | WS_VISIBLE, 40, 2, 160, 40,
                                  host_, nullptr, nullptr, nullptr);
        message_pump::Drain();
    }
    ~TargetWindow() {
        if (IsWindow(host_)) DestroyWindow(host_);
    }
    HWND Host() const { return host_; }
    HWND Target() const { return target_; }
    RECT TargetRect() const {
        RECT rect{};
        GetWindowRect(target_, &rect);
        return rect;
    }
    POINT Centre() const {
        const RECT rect = TargetRect();
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void MouseIn() const {
        const POINT centre = Centre();
        SetCursorPos(centre.x, centre.y);
    }

  private:
    HWND host_ = nullptr;
    HWND target_ = nullptr;
};

void MouseAway() { SetCursorPos(1270, 1010); }

SimpleToolTipSpec SimpleOn(HWND target, uint32_t delay, uint32_t displayTime) {
    SimpleToolTipSpec spec;
    spec.target = target;
    spec.text = u"A hint for the target";
    spec.delay = delay;
    spec.displayTime = displayTime;
    return spec;
}

bool Shown(const XToolTip& tip) { return tip.ShownWindow() != nullptr; }

int Alpha(HWND window) {
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags)) return -1;
    return (flags & LWA_ALPHA) != 0 ? alpha : -1;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The top-level windows of this process, which a tooltip taken down must not add to.
int TopLevelWindowsOfThisProcess() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM counter) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class XToolTipTest : public ::testing::Test {
  protected:
    void SetUp() override { MouseAway(); }
    void TearDown() override { MouseAway(); }
};

TEST_F(XToolTipTest, ShowsAfterTheDelayFadesAndGoesAfterTheDisplayTime) {
    TargetWindow window;
    XToolTip tip;
    tip.AttachSimple(SimpleOn(window.Target(), 0, 3000));
    // Stamped before the move, so that the manager's own stamps can only be later.
    const DWORD mouseIn = GetTickCount();
    window.MouseIn();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    // More than the default delay of resting, however late this thread saw it.
    const DWORD shown = tip.ShownAt();
    EXPECT_GT(shown - mouseIn, 1000u);
    const HWND tipWindow = tip.ShownWindow();
    EXPECT_EQ(GetWindowLongPtrW(tipWindow, GWL_EXSTYLE) & 0x80088, 0x80088);
    // A plain pop-up, enabled once shown so that its clickable items get the mouse.
    EXPECT_EQ(GetWindowLongPtrW(tipWindow, GWL_STYLE) & (WS_POPUP | WS_DISABLED | WS_DLGFRAME),
              WS_POPUP);

    // Alpha read back until the tooltip is gone: opaque, then falling, never rising.
    std::vector<int> alphas;
    ASSERT_TRUE(message_pump::PumpUntil(
        [&] {
            if (!Shown(tip)) return true;
            const int alpha = Alpha(tipWindow);
            if (alpha >= 0 && (alphas.empty() || alphas.back() != alpha)) alphas.push_back(alpha);
            return false;
        },
        kBound));
    EXPECT_GT(tip.TakenDownAt() - shown, 3000u) << "taken down before its display time";
    EXPECT_FALSE(IsWindow(tipWindow));
    ASSERT_GE(alphas.size(), 3u);
    EXPECT_EQ(alphas.front(), 255);
    bool between = false;
    for (size_t i = 0; i < alphas.size(); ++i) {
        between |= alphas[i] > 0 && alphas[i] < 255;
        if (i > 0) {
            EXPECT_LT(alphas[i], alphas[i - 1]);
        }
    }
    EXPECT_TRUE(between);

    // Taken down, it waits for the mouse to leave and come back.
    EXPECT_FALSE(message_pump::PumpUntil([&] { return Shown(tip); }, 1500));
    EXPECT_TRUE(tip.ShownFlag());
    MouseAway();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return !tip.ShownFlag(); }, kBound));
    window.MouseIn();
    EXPECT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    tip.Detach();
    EXPECT_FALSE(Shown(tip));
}

TEST_F(XToolTipTest, UnlimitedDisplayStaysOpaqueUntilTheMouseLeaves) {
    TargetWindow window;
    XToolTip tip;
    tip.AttachSimple(SimpleOn(window.Target(), 100, ToolTipSchedule::kUnlimited));
    window.MouseIn();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    const HWND tipWindow = tip.ShownWindow();
    // Past the 3500 ms that a default fade would have begun by.
    message_pump::PumpFor(3500);
    EXPECT_EQ(tip.ShownWindow(), tipWindow);
    EXPECT_TRUE(IsWindowVisible(tipWindow));
    EXPECT_EQ(Alpha(tipWindow), 255);
    MouseAway();
    EXPECT_TRUE(message_pump::PumpUntil([&] { return !Shown(tip); }, kBound));
    EXPECT_FALSE(IsWindow(tipWindow));
}

TEST_F(XToolTipTest, AForcedPositionShowsAtOnceAboveThePoint) {
    XToolTip tip;
    SimpleToolTipSpec spec;
    spec.forced = {400, 500};
    spec.text = u"Forced";
    const DWORD before = GetTickCount();
    tip.AttachSimple(spec);
    // Attach waits for it; the delay is 1 ms whatever was asked.
    EXPECT_TRUE(Shown(tip));
    EXPECT_LT(GetTickCount() - before, kBound);
    const RECT rect = WindowRect(tip.ShownWindow());
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.bottom, 498);
    EXPECT_GT(rect.right - rect.left, 10);
}

TEST_F(XToolTipTest, AboveItsTargetOrBelowItNearTheScreenTop) {
    struct Case {
        const char* name;
        int hostY;
        bool below;
    } cases[] = {{"middle of the screen", 300, false}, {"top of the screen", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetWindow window(300, c.hostY);
        XToolTip tip;
        tip.AttachSimple(SimpleOn(window.Target(), 100, 0));
        window.MouseIn();
        ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
        const RECT rect = WindowRect(tip.ShownWindow());
        const RECT target = window.TargetRect();
        if (c.below) {
            EXPECT_EQ(rect.top, target.bottom + 1);
        } else {
            EXPECT_EQ(rect.bottom, target.top - 2);
        }
        EXPECT_EQ(rect.left, window.Centre().x);
        MouseAway();
    }
}

TEST_F(XToolTipTest, TheManagerThreadRunsOnlyWhileTooltipsAreAttached) {
    TargetWindow window;
    EXPECT_FALSE(XToolTip::ManagerRunning());
    {
        XToolTip first, second;
        first.AttachSimple(SimpleOn(window.Target(), 100, 0));
        EXPECT_TRUE(XToolTip::ManagerRunning());
        second.AttachSimple(SimpleOn(window.Target(), 100, 0));
        first.Detach();
        EXPECT_TRUE(XToolTip::ManagerRunning());
        window.MouseIn();
        ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(second); }, kBound));
        second.Detach();
        EXPECT_FALSE(Shown(second));
        EXPECT_FALSE(XToolTip::ManagerRunning());
        // A new thread for the next one, and it works.
        first.AttachSimple(SimpleOn(window.Target(), 100, 0));
        EXPECT_TRUE(XToolTip::ManagerRunning());
        EXPECT_TRUE(message_pump::PumpUntil([&] { return Shown(first); }, kBound));
    }  // the destructors detach
    EXPECT_FALSE(XToolTip::ManagerRunning());
}

TEST_F(XToolTipTest, ATargetDestroyedWhileItsTooltipShowsTakesItDown) {
    TargetWindow window;
    XToolTip tip;
    tip.AttachSimple(SimpleOn(window.Target(), 100, 0));
    window.MouseIn();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    DestroyWindow(window.Target());
    EXPECT_TRUE(message_pump::PumpUntil([&] { return !Shown(tip); }, kBound));
    const DWORD before = GetTickCount();
    tip.Detach();
    EXPECT_LT(GetTickCount() - before, 2000u);
}

XToolTip* detachedByCallback = nullptr;
void DetachFromCallback(uint64_t userValue) {
    if (userValue == 77 && detachedByCallback != nullptr) detachedByCallback->Detach();
    detachedByCallback = nullptr;
}

TEST_F(XToolTipTest, DetachFromItsOwnWindowProcedure) {
    XToolTip tip;
    ToolTipSpec spec;
    spec.forced = {500, 400};
    ToolTipClickable link;
    link.x = 4;
    link.y = 2;
    link.text = u"Close me";
    link.callback = &DetachFromCallback;
    link.userValue = 77;
    spec.clickables.push_back(link);
    tip.Attach(spec);
    ASSERT_TRUE(Shown(tip));
    detachedByCallback = &tip;
    // The clicks reach the window on the manager thread, whose callback detaches it.
    PostMessageW(tip.ShownWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 6));
    PostMessageW(tip.ShownWindow(), WM_LBUTTONUP, 0, MAKELPARAM(8, 6));
    ASSERT_TRUE(message_pump::PumpUntil(
        [&] { return detachedByCallback == nullptr && !Shown(tip) && !XToolTip::ManagerRunning(); },
        kBound));
    // Attached again, a new manager shows it.
    tip.Attach(spec);
    EXPECT_TRUE(Shown(tip));
    EXPECT_TRUE(XToolTip::ManagerRunning());
}

TEST_F(XToolTipTest, BadInputShowsNoCrash) {
    // No target, no owner: the hot rectangle is on the screen, edges included.
    {
        XToolTip tip;
        SimpleToolTipSpec spec;
        spec.hot = {600, 600, 640, 620};
        spec.delay = 100;
        spec.text = u"Screen area";
        tip.AttachSimple(spec);
        SetCursorPos(640, 620);
        EXPECT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    }
    // Nothing to show at all: an empty body still makes a window of the margins alone.
    {
        XToolTip tip;
        ToolTipSpec spec;
        spec.forced = {200, 200};
        tip.Attach(spec);
        ASSERT_TRUE(Shown(tip));
        const RECT rect = WindowRect(tip.ShownWindow());
        EXPECT_GE(rect.right - rect.left, 0);
        EXPECT_LT(rect.right - rect.left, 20);
    }
    // A target that is gone before the attach.
    {
        const HWND gone = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr);
        DestroyWindow(gone);
        XToolTip tip;
        tip.AttachSimple(SimpleOn(gone, 100, 0));
        EXPECT_FALSE(message_pump::PumpUntil([&] { return Shown(tip); }, 500));
    }
    // Detach without Attach, and twice.
    XToolTip never;
    never.Detach();
    never.Detach();
    EXPECT_FALSE(XToolTip::ManagerRunning());
}

TEST_F(XToolTipTest, RepeatedShowAndDetachLeaveNoWindowOrClass) {
    const int windowsBefore = TopLevelWindowsOfThisProcess();
    std::vector<std::wstring> classes;
    // Keeps the manager running: a thread that ended would take its windows with it.
    XToolTip keeper;
    SimpleToolTipSpec nowhere;
    nowhere.hot = {-100, -100, -90, -90};
    keeper.AttachSimple(nowhere);
    GuiResources before;
    for (int cycle = 0; cycle < 21; ++cycle) {
        // Counted after the first show, which loads what the manager thread keeps while it runs.
        if (cycle == 1) before = CountGuiResources();
        XToolTip tip;
        SimpleToolTipSpec spec;
        spec.forced = {300 + cycle, 300};
        spec.text = u"Cycle";
        spec.icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
        tip.AttachSimple(spec);
        ASSERT_TRUE(Shown(tip));
        wchar_t name[64] = {};
        GetClassNameW(tip.ShownWindow(), name, 64);
        classes.push_back(name);
    }
    EXPECT_TRUE(XToolTip::ManagerRunning());
    EXPECT_EQ(TopLevelWindowsOfThisProcess(), windowsBefore);
    for (const std::wstring& name : classes) {
        WNDCLASSEXW info{};
        info.cbSize = sizeof(info);
        EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &info));
    }
    EXPECT_EQ(CountGuiResources(), before);
}

TEST_F(XToolTipTest, ScreenshotOfATooltipOverItsWindow) {
    TargetWindow window(300, 300);
    XToolTip tip;
    SimpleToolTipSpec spec = SimpleOn(window.Target(), 100, ToolTipSchedule::kUnlimited);
    spec.icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
    spec.text = u"Bit rate of the encoded stream";
    tip.AttachSimple(spec);
    window.MouseIn();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    // Painted once the manager has dispatched its WM_PAINT.
    message_pump::PumpFor(300);
    const RECT tipRect = WindowRect(tip.ShownWindow());
    RECT both = WindowRect(window.Host());
    UnionRect(&both, &both, &tipRect);
    InflateRect(&both, 10, 10);
    const png::Image shot = screenshot::CaptureRect(both);
    ASSERT_GT(shot.width, 0);
    EXPECT_FALSE(screenshot::Save(shot, "tooltip").empty());

    // Read from the tooltip's own window, which no other program's top-most window can cover.
    const HWND tipWindow = tip.ShownWindow();
    const int width = tipRect.right - tipRect.left, height = tipRect.bottom - tipRect.top;
    ASSERT_GT(width, 4);
    HDC context = GetDC(tipWindow);
    const auto pixel = [&](int x, int y) { return static_cast<uint32_t>(GetPixel(context, x, y)); };
    // The frame, then the gradient's light top and darker bottom just inside it (0x00BBGGRR).
    EXPECT_EQ(pixel(0, 0), 0x767676u);
    EXPECT_EQ(pixel(width - 1, height - 1), 0x767676u);
    const uint32_t top = pixel(width - 3, 1), bottom = pixel(width - 3, height - 2);
    ReleaseDC(tipWindow, context);
    EXPECT_GE(top >> 16, 0xF8u);
    EXPECT_LT(bottom & 0xFF00, top & 0xFF00);
}

TEST_F(XToolTipTest, DetachWhileTheManagerShowsItLeavesNoWindow) {
    // The manager shows it at its second poll after the attach; detaching at steps across that
    // poll's period meets the show in the middle of creating its window.
    const int windowsBefore = TopLevelWindowsOfThisProcess();
    SetCursorPos(700, 700);
    for (int cycle = 0; cycle < 60; ++cycle) {
        SCOPED_TRACE(cycle);
        XToolTip tip;
        SimpleToolTipSpec spec;
        spec.hot = {690, 690, 710, 710};
        spec.delay = 1;
        spec.noFade = true;
        spec.text = u"Racing";
        tip.AttachSimple(spec);
        Sleep(static_cast<DWORD>(cycle % 20) * 5);
        const DWORD before = GetTickCount();
        tip.Detach();
        EXPECT_LT(GetTickCount() - before, 6000u);
        EXPECT_EQ(tip.Window(), nullptr);
        EXPECT_FALSE(Shown(tip));
        ASSERT_EQ(TopLevelWindowsOfThisProcess(), windowsBefore) << "a tooltip window stayed up";
    }
}

// The manager thread only tries the list lock: an owner holding it never stalls its messages.
TEST_F(XToolTipTest, TheManagerAnswersWhileAnOwnerHoldsTheLock) {
    XToolTip tip;
    SimpleToolTipSpec spec;
    spec.forced = {500, 300};
    spec.noFade = true;
    spec.text = u"Held";
    tip.AttachSimple(spec);
    ASSERT_TRUE(Shown(tip));
    const HWND tipWindow = tip.ShownWindow();
    DWORD_PTR answer = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(tool_tip_manager::ListLock());
        InvalidateRect(tipWindow, nullptr, FALSE);
        PostMessageW(tipWindow, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        PostMessageW(tipWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        // Time for the manager to reach them: a sent message is handled before any posted one or
        // a paint, so only a thread already stuck in one of those fails to answer it.
        Sleep(300);
        EXPECT_NE(SendMessageTimeoutW(tipWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0)
            << "the manager thread waits for the lock";
    }
    // Painted once the lock is free again: the frame's grey in the window's own pixels.
    EXPECT_TRUE(message_pump::PumpUntil(
        [&] {
            HDC context = GetDC(tipWindow);
            const COLORREF corner = GetPixel(context, 0, 0);
            ReleaseDC(tipWindow, context);
            return corner == 0x767676;
        },
        kBound));
}

// An owner's waits dispatch its messages, but a WM_QUIT among them is the host's: it stays queued.
TEST_F(XToolTipTest, WaitsOfAttachAndDetachLeaveTheQuitMessageQueued) {
    const auto quitQueued = [] {
        MSG message;
        if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return WPARAM(-1);
        return message.wParam;
    };
    XToolTip tip;
    SimpleToolTipSpec spec;
    spec.forced = {450, 350};
    spec.text = u"Quit";
    PostQuitMessage(7);
    tip.AttachSimple(spec);  // waits until shown
    EXPECT_TRUE(Shown(tip)) << "the wait ended at the quit";
    EXPECT_EQ(quitQueued(), WPARAM(7));
    PostQuitMessage(8);
    tip.Detach();  // waits until the manager took it down, then for the thread to end
    EXPECT_FALSE(Shown(tip));
    EXPECT_FALSE(XToolTip::ManagerRunning());
    EXPECT_EQ(quitQueued(), WPARAM(8));
}

XToolTip* attachedInThePump = nullptr;
void CALLBACK AttachFromTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    SimpleToolTipSpec spec;
    spec.forced = {420, 320};
    spec.text = u"Nested";
    if (attachedInThePump != nullptr) attachedInThePump->AttachSimple(spec);
    attachedInThePump = nullptr;
}

// The last Detach waits for the manager thread to end while it pumps; an Attach reached from that
// pump starts a thread of its own, which that wait must leave running.
TEST_F(XToolTipTest, AnAttachDuringTheLastDetachKeepsItsManager) {
    XToolTip first, nested;
    SimpleToolTipSpec spec;
    spec.hot = {-100, -100, -90, -90};
    spec.text = u"First";
    first.AttachSimple(spec);
    ASSERT_TRUE(XToolTip::ManagerRunning());
    attachedInThePump = &nested;
    SetTimer(nullptr, 0, 1, &AttachFromTimer);
    Sleep(20);  // due before the Detach begins, dispatched by its first pump
    const DWORD before = GetTickCount();
    first.Detach();
    EXPECT_LT(GetTickCount() - before, 5000u);
    // Should the old thread have ended before the pump ran, the attach comes now instead.
    ASSERT_TRUE(message_pump::PumpUntil([] { return attachedInThePump == nullptr; }, kBound));
    EXPECT_TRUE(Shown(nested));
    EXPECT_TRUE(XToolTip::ManagerRunning());
    // And the new manager goes on polling: taken down by a hide, shown again.
    nested.Detach();
    EXPECT_FALSE(XToolTip::ManagerRunning());
}

// The framed style and the no-fade flag, read back from real windows of an empty body, whose size
// is the margins alone.
TEST_F(XToolTipTest, StyleAndNoFadeShapeTheWindow) {
    struct Case {
        const char* name;
        uint32_t style;
        bool noFade;
        LONG_PTR styleBits;
        LONG_PTR extendedBits;
        int width, height;
    } const cases[] = {
        {"plain", 0, false, WS_POPUP, 0x80088, 2, 4},
        {"plain without fading", 0, true, WS_POPUP, 0x88, 2, 4},
        {"framed", 1, false, WS_POPUP | WS_DLGFRAME, 0x80088, 8, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XToolTip tip;
        ToolTipSpec spec;
        spec.style = c.style;
        spec.noFade = c.noFade;
        spec.forced = {350, 450};
        tip.Attach(spec);
        ASSERT_TRUE(Shown(tip));
        const HWND tipWindow = tip.ShownWindow();
        EXPECT_EQ(GetWindowLongPtrW(tipWindow, GWL_STYLE) & (WS_POPUP | WS_DISABLED | WS_DLGFRAME),
                  c.styleBits);
        EXPECT_EQ(GetWindowLongPtrW(tipWindow, GWL_EXSTYLE) & 0x800FF, c.extendedBits);
        const RECT rect = WindowRect(tipWindow);
        EXPECT_EQ(rect.right - rect.left, c.width);
        EXPECT_EQ(rect.bottom - rect.top, c.height);
    }
}

// A solid red icon, square, to find by its colour.
HICON RedIcon(int size) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = size;
    header.bV5Height = -size;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < size * size; ++i) pixels[i] = 0xFFFF0000;
    std::vector<uint8_t> maskBits(static_cast<size_t>((size + 15) / 16 * 2 * size), 0);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// Lines end at a carriage return; a line feed alone is part of its line. The icon moves to the
// top only for a text of two lines or more, else it is centred.
TEST_F(XToolTipTest, TheIconGoesToTheTopOnlyForTextsOfSeveralLines) {
    const HICON icon = RedIcon(8);
    struct Case {
        const char* name;
        std::u16string text;
        bool top;
    } cases[] = {{"two lines", u"a\rb", true},
                 {"a line feed inside one line", u"a\nb", false},
                 {"one line ended by CR LF", u"ab\r\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XToolTip tip;
        SimpleToolTipSpec spec;
        spec.forced = {400, 400};
        spec.noFade = true;
        spec.icon = icon;
        spec.text = c.text;
        tip.AttachSimple(spec);
        ASSERT_TRUE(Shown(tip));
        const HWND tipWindow = tip.ShownWindow();
        const RECT rect = WindowRect(tipWindow);
        const int height = rect.bottom - rect.top;
        // The red rows in the column of the icon, read from the window's own pixels once painted.
        int first = -1, last = -1;
        ASSERT_TRUE(message_pump::PumpUntil(
            [&] {
                HDC context = GetDC(tipWindow);
                first = last = -1;
                for (int y = 0; y < height; ++y) {
                    if (GetPixel(context, 6, y) != 0x0000FF) continue;
                    if (first < 0) first = y;
                    last = y;
                }
                ReleaseDC(tipWindow, context);
                return first >= 0;
            },
            kBound));
        EXPECT_EQ(last - first + 1, 8);
        if (c.top) {
            EXPECT_EQ(first, 1);
        } else {
            EXPECT_LE(std::abs(first - (height - 1 - last)), 1) << "not centred";
            EXPECT_GT(first, 1);
        }
    }
    DestroyIcon(icon);
}

}  // namespace
