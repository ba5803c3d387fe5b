// Tooltips with the real manager thread and the real mouse, moved with SetCursorPos. Waits are
// bounded by seconds; what must not happen early is checked against a lower bound.
#include "toolkit/win32/x_tool_tip.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gui_resources.h"
#include "support/message_pump.h"
#include "support/screenshot.h"
#include "support/time_bound.h"

namespace {

constexpr DWORD kBound = 10000;

// A visible top-level window with a button as the target, at a place of the test's choosing. It
// stays on top: other test programs open windows on the same desktop at the same time, and one
// of them under the mouse would take the tooltip down as a user's mouse leaving would.
class TargetWindow {
  public:
    explicit TargetWindow(int x = 300, int y = 300) {
        // Top-most, so that windows of tests running beside this one never come between the
        // mouse and the target.
        host_ = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                x, y, 400, 200, nullptr, nullptr, nullptr, nullptr);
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

class XToolTipTest : public ::testing::Test {
  protected:
    void SetUp() override { MouseAway(); }
    void TearDown() override { MouseAway(); }

    // A hang names its test instead of holding the run.
    TimeBound bound_{std::chrono::seconds(90)};
};

TEST_F(XToolTipTest, ShowsAfterTheDelayFadesAndGoesAfterTheDisplayTime) {
    TargetWindow window;
    XToolTip tip;
    tip.AttachSimple(SimpleOn(window.Target(), 0, 3000));
    window.MouseIn();
    const DWORD mouseIn = GetTickCount();
    // Nothing while the mouse has rested 900 ms.
    EXPECT_FALSE(message_pump::PumpUntil([&] { return Shown(tip); }, 900));
    ASSERT_TRUE(message_pump::PumpUntil([&] { return Shown(tip); }, kBound));
    const DWORD shown = GetTickCount();
    EXPECT_GE(shown - mouseIn, 1000u);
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
    const DWORD gone = GetTickCount();
    EXPECT_GE(gone - shown, 2500u) << "taken down before its display time";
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
    MouseAway();
    message_pump::PumpFor(200);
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

uint64_t clickedValue = 0;
void RememberClick(uint64_t userValue) { clickedValue = userValue; }

TEST_F(XToolTipTest, ClickableItemsCallBackOrTakeTheTooltipDown) {
    const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
    struct Case {
        const char* name;
        ToolTipClickable::Kind kind;
        bool withCallback;
        bool pressFirst;
        uint64_t expectedValue;
        bool takenDown;
    } cases[] = {
        {"icon button pressed and released", ToolTipClickable::Kind::IconButton, true, true, 5, false},
        // Released without a press on it: not a click.
        {"icon button only released", ToolTipClickable::Kind::IconButton, true, false, 0, false},
        {"text without a callback", ToolTipClickable::Kind::Text, false, true, 0, true},
        {"text with a callback", ToolTipClickable::Kind::Text, true, false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolTipClickable item;
        item.kind = c.kind;
        item.x = 3;
        item.y = 3;
        item.text = u"More";
        item.normal = icon;
        item.callback = c.withCallback ? &RememberClick : nullptr;
        item.userValue = 5;
        ToolTipSpec spec;
        spec.forced = {500, 400};
        spec.clickables.push_back(item);
        XToolTip tip;
        tip.Attach(spec);
        ASSERT_TRUE(Shown(tip));
        clickedValue = 0;
        const HWND window = tip.ShownWindow();
        if (c.pressFirst) PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
        // The manager handles both within a few polls; taking down is seen at once after.
        message_pump::PumpFor(500);
        EXPECT_EQ(clickedValue, c.expectedValue);
        EXPECT_EQ(!IsWindow(window), c.takenDown);
    }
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

TEST_F(XToolTipTest, RepeatedShowAndDetachLeaveNoWindowOrClass) {
    const GuiResources before = CountGuiResources();
    const int windowsBefore = TopLevelWindowsOfThisProcess();
    std::vector<std::wstring> classes;
    // Keeps the manager running: a thread that ended would take its windows with it.
    XToolTip keeper;
    SimpleToolTipSpec nowhere;
    nowhere.hot = {-100, -100, -90, -90};
    keeper.AttachSimple(nowhere);
    for (int cycle = 0; cycle < 20; ++cycle) {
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
    // Wine answers 0 for both counts; on Windows they must come back.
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

    const png::Image body = screenshot::CaptureRect(tipRect);
    ASSERT_GT(body.width, 4);
    const auto pixel = [&](int x, int y) { return body.pixels[static_cast<size_t>(y) * body.width + x]; };
    // The frame, then the gradient's light top and darker bottom just inside it (RGB here).
    EXPECT_EQ(pixel(0, 0), 0x767676u);
    EXPECT_EQ(pixel(body.width - 1, body.height - 1), 0x767676u);
    const uint32_t top = pixel(body.width - 3, 1), bottom = pixel(body.width - 3, body.height - 2);
    EXPECT_GE(top & 0xFF, 0xF8u);
    EXPECT_LT(bottom & 0xFF00, top & 0xFF00);
}

}  // namespace
