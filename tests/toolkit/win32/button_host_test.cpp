// The host's mouse routing, the menu, the keyboard and the focus look, with the real cursor and
// real messages: these tests move the mouse and take the focus, so they run alone.
#include "toolkit/win32/button_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "support/dialog_template.h"

using namespace button_fixture;
using namespace button_state;
using Calls = std::vector<std::string>;

namespace {

// The button at 10, 10; a point on it and one off it, in the host's client coordinates.
constexpr int kOnX = 30, kOnY = 30, kOffX = 200, kOffY = 150;

// Ends whatever menu is open, from a timer that the menu's own loop dispatches; counts how often
// it found one, so a test sees that a menu was shown.
class MenuCloser {
  public:
    // With no window given, the system picks the timer's id and calls Close from whichever message
    // loop the thread is running. The menu's own loop counts as one, and that is how Close gets
    // control while the test is stuck inside a send.
    MenuCloser() { timer_ = SetTimer(nullptr, 0, 150, &Close); }
    // The timer repeats until it is killed, so the closer has to outlive the call that opens the
    // menu and should go soon after it.
    ~MenuCloser() { KillTimer(nullptr, timer_); }
    MenuCloser(const MenuCloser&) = delete;
    MenuCloser& operator=(const MenuCloser&) = delete;
    // Where the menu window was when the timer found it.
    static inline RECT menuRect{};
    // What the host did with a press and a paint request sent while the menu was open.
    static inline int32_t nestedPress = -1;
    static inline int32_t nestedDraw = -1;
    // While this is null the timer just ends the menu and sends no nested messages. It is static,
    // so a test that sets it must set it back before its window goes.
    static inline ButtonHost* host = nullptr;
    static inline HWND button = nullptr;

  private:
    // A timer without a window has no place for a pointer of the caller's, so the results go
    // through the static members.
    static void CALLBACK Close(HWND, UINT, UINT_PTR, DWORD) {
        // #32768 is the system's window class for popup menus. The visibility check keeps the
        // rectangle from being taken from a menu that is not on the screen.
        if (HWND menu = FindWindowW(L"#32768", nullptr); menu != nullptr && IsWindowVisible(menu)) {
            GetWindowRect(menu, &menuRect);
        }
        if (host != nullptr) {
            // Set to 0 first, so that afterwards 1 means the host claimed the message and 0 means
            // it turned it away. A value still at -1 shows that the timer did not get here.
            nestedPress = 0;
            host->RouteMessage(host->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kOnX, kOnY),
                               &nestedPress);
            // The host paints into the context named in the request, so a real bitmap of the
            // button's size stands behind it until the call returns.
            MemoryBitmap canvas;
            canvas.Create(nullptr, kSide, kSide);
            DRAWITEMSTRUCT item{};
            item.hwndItem = button;
            item.hDC = canvas.Context();
            nestedDraw = 0;
            host->RouteMessage(host->Window(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item),
                               &nestedDraw);
        }
        // Comes after both nested messages, because they have to arrive while the menu's loop is
        // still running. Once the menu ends, the press or key that opened it returns to the test.
        EndMenu();
    }
    UINT_PTR timer_ = 0;
};

// The caller owns the returned bar. DestroyMenu on it takes the popup along, so the popup needs no
// handle of its own.
HMENU MenuWithOneSubMenu() {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 1001, L"First");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"menu");
    return bar;
}

// The button is declared after the window, so it is destroyed first, while the host it was made in
// still exists.
class ButtonHostTest : public testing::Test {
  protected:
    // Leaves the cursor beside the button, so that a test starts from the Normal state wherever
    // the mouse was before. A failed Create ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(button.Create(window.host, ProbeSpec(10, 10)));
        window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
    }
    HostWindow window;
    ProbeButton button;
};

}  // namespace

// The state and the look are separate things: without the hot style the state still turns to Hot,
// but the face keeps its normal colour.
TEST_F(ButtonHostTest, HoverFollowsTheCursorAndTheHotStyle) {
    struct Case {
        const char* name;
        std::optional<uint32_t> style;
        uint32_t hoveredFace;
    } const cases[] = {
        {"with the hot look", {}, kHot},
        {"without the hot look", button_style::FocusLook, kFace},
    };
    for (const Case& c : cases) {
        ButtonSpec spec = ProbeSpec(10, 10);
        spec.style = c.style;
        // Create on a button that already exists makes it anew from the spec, which lets one
        // fixture button serve both cases.
        ASSERT_TRUE(button.Create(window.host, spec)) << c.name;
        window.Mouse(WM_MOUSEMOVE, kOnX, kOnY);
        EXPECT_EQ(button.State(), Hot) << c.name;
        // The pixel at 0, 20 is on the left edge at mid-height. The icon spans 12 to 27, so it
        // cannot cover the spot, and square corners leave the face there.
        EXPECT_EQ(PixelOf(button, 0, kSide / 2), c.hoveredFace) << c.name;
        window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
        EXPECT_EQ(button.State(), Normal) << c.name;
        EXPECT_EQ(PixelOf(button, 0, kSide / 2), kFace) << c.name;
    }
}

// A release on the button gives a click and a release elsewhere gives a plain release, with the
// mouse button as 0 for left and 1 for right. A double-click's second press arrives as its own
// message and has to count as a press.
TEST_F(ButtonHostTest, PressAndReleaseCallTheButtonByWhereTheReleaseIs) {
    struct Case {
        const char* name;
        UINT down, up;
        bool moveOff;
        Calls calls;
    } const cases[] = {
        {"left, released on it", WM_LBUTTONDOWN, WM_LBUTTONUP, false, {"press 0", "click 0"}},
        {"left, moved off", WM_LBUTTONDOWN, WM_LBUTTONUP, true, {"press 0", "release 0"}},
        {"left double-click", WM_LBUTTONDBLCLK, WM_LBUTTONUP, false, {"press 0", "click 0"}},
        {"right, released on it", WM_RBUTTONDOWN, WM_RBUTTONUP, false, {"press 1", "click 1"}},
        {"right, moved off", WM_RBUTTONDOWN, WM_RBUTTONUP, true, {"press 1", "release 1"}},
        // The other button's release lets nothing go.
        {"left pressed, right released", WM_LBUTTONDOWN, WM_RBUTTONUP, false, {"press 0"}},
    };
    for (const Case& c : cases) {
        button.calls.clear();
        window.Mouse(c.down, kOnX, kOnY);
        EXPECT_EQ(window.handled[c.down], 1) << c.name;
        EXPECT_EQ(button.State(), Pressed) << c.name;
        EXPECT_EQ(PixelOf(button, 0, kSide / 2), kPressed) << c.name;
        // The host's window holds the capture and not the button's, so a release beyond the
        // window's edge would still reach the code that routes it.
        EXPECT_EQ(GetCapture(), window.window) << c.name;
        if (c.moveOff) window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
        window.Mouse(c.up, c.moveOff ? kOffX : kOnX, c.moveOff ? kOffY : kOnY);
        // Compared before the clean-up releases below. In the last case the left press is still
        // held here, and letting it go adds a call that is not part of the expectation.
        EXPECT_EQ(button.calls, c.calls) << c.name;
        // Whatever is still held goes with a release of the left button.
        window.Mouse(WM_LBUTTONUP, kOffX, kOffY);
        window.Mouse(WM_RBUTTONUP, kOffX, kOffY);
    }
    // After the last case nothing is held any longer, so the capture must have been given back.
    EXPECT_EQ(GetCapture(), nullptr);
}

// The host must leave such a press unclaimed and must not remember it, or the release that follows
// would reach the button.
TEST_F(ButtonHostTest, APressBesideEveryButtonIsNotTheHosts) {
    window.Mouse(WM_LBUTTONDOWN, kOffX, kOffY);
    EXPECT_EQ(window.handled[WM_LBUTTONDOWN], 0);
    window.Mouse(WM_LBUTTONUP, kOffX, kOffY);
    EXPECT_TRUE(button.calls.empty());
}

TEST_F(ButtonHostTest, APartnersWindowCountsAsUnderTheMouse) {
    ProbeButton partner;
    ASSERT_TRUE(partner.Create(window.host, ProbeSpec(100, 10)));
    button.SetPartner(&partner);
    // The partner covers 100 to 139 across and 10 to 49 down, so this point is on the partner and
    // far from the first button, which ends at 49.
    window.Mouse(WM_MOUSEMOVE, 120, 30);
    EXPECT_EQ(button.State(), Hot);
    EXPECT_EQ(partner.State(), Hot);
    window.Mouse(WM_MOUSEMOVE, kOnX, kOnY);
    EXPECT_EQ(partner.State(), Normal) << "the link goes one way";
}

// A button with a menu opens it on the press and reports neither a press nor a click. The press
// still counts as claimed, and no capture may be left over once the menu has closed.
TEST_F(ButtonHostTest, AMenuTakesThePressAndItsRelease) {
    HMENU menu = MenuWithOneSubMenu();
    struct Case {
        const char* name;
        HMENU handle;
        uint16_t resource;
    } const cases[] = {{"a menu handle", menu, 0}, {"a menu resource", nullptr, kFixtureMenu}};
    for (const Case& c : cases) {
        ButtonSpec spec = ProbeSpec(10, 10);
        spec.menu = c.handle;
        spec.menuId = c.resource;
        ASSERT_TRUE(button.Create(window.host, spec)) << c.name;
        window.menusShown = 0;
        // Counted after Create and before the press, so a difference at the end comes from showing
        // the menu and not from making the button.
        const GuiResources before = CountGuiResources();
        const MenuCloser closer;
        MenuCloser::host = &window.host;
        MenuCloser::button = button.Window();
        MenuCloser::menuRect = {};
        // This send does not return until the menu has closed, and the closer's timer is what
        // closes it. The nested results and the rectangle are therefore filled in by the next
        // line.
        window.Mouse(WM_LBUTTONDOWN, kOnX, kOnY);
        // The closer lives to the end of the round and Drain below may dispatch its timer again.
        // With the host still set, that would send a press outside of a menu and overwrite the
        // results.
        MenuCloser::host = nullptr;
        EXPECT_EQ(window.menusShown, 1) << c.name;
        EXPECT_EQ(window.handled[WM_LBUTTONDOWN], 1) << c.name;
        // Shown at the button's bottom-left corner.
        RECT frame{};
        // Gives screen coordinates, the same as the rectangle taken from the menu window, so the
        // two compare directly.
        GetWindowRect(button.Window(), &frame);
        EXPECT_EQ(MenuCloser::menuRect.left, frame.left) << c.name;
        EXPECT_EQ(MenuCloser::menuRect.top, frame.bottom) << c.name;
        // While the menu's loop ran, a press was turned away and a paint request served.
        EXPECT_EQ(MenuCloser::nestedPress, 0) << c.name;
        EXPECT_EQ(MenuCloser::nestedDraw, 1) << c.name;
        window.Mouse(WM_LBUTTONUP, kOnX, kOnY);
        EXPECT_EQ(button.calls, Calls{}) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        message_pump::Drain();
        EXPECT_EQ(CountGuiResources().user, before.user)
            << c.name << ": a loaded menu is destroyed";
    }
    // The handle was made by the test and is destroyed here, after the last button that used it
    // was made again from another spec.
    DestroyMenu(menu);
}

// A click needs the key to go down and come up on the button with nothing between. A release alone
// does nothing, and another key in between gives up the press without a click or a release call.
TEST_F(ButtonHostTest, SpaceAndEnterPressAndClickTheFocusedButton) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, WPARAM>> keys;
        bool enabled;
        Calls calls;
    } const cases[] = {
        {"space", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, true, {"press 0", "click 0"}},
        {"enter", {{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}, true, {"press 0", "click 0"}},
        {"released only", {{WM_KEYUP, VK_SPACE}}, true, {}},
        {"another key between",
         {{WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, VK_SPACE}},
         true,
         {"press 0"}},
        {"disabled", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, false, {}},
    };
    for (const Case& c : cases) {
        button.calls.clear();
        EnableWindow(button.Window(), c.enabled);
        SetFocus(button.Window());
        // Sent straight to the button and not through the input queue, so the keys arrive whatever
        // became of the focus. In the disabled case the empty list thus shows that the button
        // itself ignored them.
        for (const auto& [message, key] : c.keys) SendMessageW(button.Window(), message, key, 0);
        EXPECT_EQ(button.calls, c.calls) << c.name;
    }
}

// A press held by a key is not tied to the cursor, so a move beside the button must not take it
// back to Normal.
TEST_F(ButtonHostTest, AKeyHoldsTheButtonDownWhereverTheMouseIs) {
    SetFocus(button.Window());
    SendMessageW(button.Window(), WM_KEYDOWN, VK_SPACE, 0);
    window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
    EXPECT_EQ(button.State(), Pressed);
    SendMessageW(button.Window(), WM_KEYUP, VK_SPACE, 0);
    // One more move off the button, so that the expected state is that of a button neither held
    // nor under the mouse.
    window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
    EXPECT_EQ(button.State(), Normal);
}

// A dialog asks a control with WM_GETDLGCODE before it acts on a key itself. The button must claim
// Enter, down and up, or the dialog would hand it to the default button; other keys and the
// character message are left to the dialog.
TEST_F(ButtonHostTest, EnterIsTheButtonsOwnKey) {
    struct Case {
        UINT message;
        WPARAM key;
        bool wantsAll;
    } const cases[] = {
        {WM_KEYDOWN, VK_RETURN, true},
        {WM_KEYUP, VK_RETURN, true},
        {WM_KEYDOWN, VK_SPACE, false},
        {WM_CHAR, VK_RETURN, false},
    };
    for (const Case& c : cases) {
        MSG key{};
        key.hwnd = button.Window();
        key.message = c.message;
        key.wParam = c.key;
        const LRESULT code =
            SendMessageW(button.Window(), WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&key));
        // The answer may carry other flags as well, so one bit is tested and not the whole code.
        EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.wantsAll) << c.message << " " << c.key;
    }
    // Without a message, as a dialog asks at first.
    EXPECT_EQ(SendMessageW(button.Window(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

TEST_F(ButtonHostTest, SpaceOnAMenuButtonShowsTheMenuInsteadOfPressing) {
    HMENU menu = MenuWithOneSubMenu();
    ButtonSpec spec = ProbeSpec(10, 10);
    spec.menu = menu;
    ASSERT_TRUE(button.Create(window.host, spec));
    SetFocus(button.Window());
    {
        // The closer's host is null here, so its timer just ends the menu. The inner block kills
        // the timer before the key comes up.
        const MenuCloser closer;
        SendMessageW(button.Window(), WM_KEYDOWN, VK_SPACE, 0);
    }
    // The key-up finds no press to finish, since the key-down went to the menu; a click here would
    // mean the press had been remembered.
    SendMessageW(button.Window(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(window.menusShown, 1);
    EXPECT_TRUE(button.calls.empty());
    DestroyMenu(menu);
}

// The outline appears for a button reached by keyboard and not for one focused by code or by a
// click. It goes again with the focus.
TEST_F(ButtonHostTest, TheFocusLookNeedsATab) {
    // The top edge's middle: the focus outline runs one pixel inside the edge.
    auto outlined = [&] {
        // Paints straight into the button's work image, which PixelOf reads, so the check does not
        // wait for a paint message.
        button.Paint(nullptr, Normal, true);
        return PixelOf(button, kSide / 2, 1) == kFocus;
    };
    SetFocus(button.Window());
    ASSERT_EQ(GetFocus(), button.Window());
    EXPECT_FALSE(outlined()) << "focused without a Tab";
    window.Mouse(WM_LBUTTONDOWN, kOnX, kOnY);  // a click focuses it too
    window.Mouse(WM_LBUTTONUP, kOnX, kOnY);
    EXPECT_FALSE(outlined()) << "focused by a click";
    // When Tab moves the focus, its key-down goes to the control that is left and its key-up to
    // the one that is reached. The key-up is therefore the part that the button gets to see.
    SendMessageW(button.Window(), WM_KEYUP, VK_TAB, 0);
    EXPECT_TRUE(button.FocusVisible());
    EXPECT_TRUE(outlined()) << "after a Tab";
    SetFocus(window.window);
    EXPECT_FALSE(outlined()) << "after the focus left";

    ButtonSpec spec = ProbeSpec(10, 10);
    spec.noFocusLook = true;
    ASSERT_TRUE(button.Create(window.host, spec));
    SetFocus(button.Window());
    SendMessageW(button.Window(), WM_KEYUP, VK_TAB, 0);
    EXPECT_FALSE(outlined()) << "a button without the focus look";
}

// Held presses and the focus look belong to the old window. If they outlived Create, the next
// release would click a button that nobody had pressed.
TEST_F(ButtonHostTest, AButtonMadeAgainStartsWithoutItsOldPressOrFocusLook) {
    SetFocus(button.Window());
    SendMessageW(button.Window(), WM_KEYUP, VK_TAB, 0);
    window.Mouse(WM_LBUTTONDOWN, kOnX, kOnY);
    ASSERT_TRUE(button.FocusVisible());
    ASSERT_EQ(button.State(), Pressed);
    ASSERT_TRUE(button.Create(window.host, ProbeSpec(10, 10)));
    EXPECT_FALSE(button.FocusVisible());
    EXPECT_EQ(button.State(), Normal);
    // Drops the press recorded before the button was made again, so that what is left can come
    // from the two releases alone.
    button.calls.clear();
    window.Mouse(WM_LBUTTONUP, kOnX, kOnY);
    window.Mouse(WM_RBUTTONUP, kOnX, kOnY);
    // The message is built just when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(button.calls.empty()) << button.calls.front();
}

// A button whose click or release handler destroys it, in storage the test can read afterwards:
// filled with a mark once the button is gone, so that a write to the dead button shows.
class SelfDestroyingButton : public ProbeButton {
  public:
    static constexpr unsigned char kMark = 0xDD;
    void OnClick(int32_t mouseButton) override { Gone("click", mouseButton); }
    void OnRelease(int32_t mouseButton) override { Gone("release", mouseButton); }
    // Static, because the object that would hold the record is gone by the time the test reads it.
    static inline std::vector<std::string> lastCalls;

  private:
    // The order matters: the call is recorded first, then the address is kept, then the object is
    // destroyed and its bytes are marked. After that no member may be touched, here or in the
    // callers that return through this one.
    void Gone(const char* what, int32_t mouseButton) {
        lastCalls = {std::string(what) + " " + std::to_string(mouseButton)};
        void* storage = this;
        std::destroy_at(this);
        std::memset(storage, kMark, sizeof(SelfDestroyingButton));
    }
};

// The host and the key handling go on after a handler returns, so they must notice that the button
// has gone and leave its memory alone. The storage belongs to the test, which makes a late write
// visible instead of undefined heap damage.
TEST_F(ButtonHostTest, AHandlerMayDestroyItsOwnButton) {
    struct Case {
        const char* name;
        bool byKey;
    } const cases[] = {{"space released", true}, {"mouse released", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(SelfDestroyingButton) unsigned char storage[sizeof(SelfDestroyingButton)];
        auto* doomed = new (storage) SelfDestroyingButton;
        // The doomed one first in the host, so that the one after it shows whether it was skipped.
        window.host.Clear();
        ASSERT_TRUE(doomed->Create(window.host, ProbeSpec(10, 10)));
        ASSERT_TRUE(button.Create(window.host, ProbeSpec(60, 10)));
        // Kept now, because the button cannot be asked for its window once the handler has run.
        const HWND doomedWindow = doomed->Window();
        SelfDestroyingButton::lastCalls.clear();
        button.calls.clear();
        if (c.byKey) {
            SetFocus(doomedWindow);
            SendMessageW(doomedWindow, WM_KEYDOWN, VK_SPACE, 0);
            SendMessageW(doomedWindow, WM_KEYUP, VK_SPACE, 0);
        } else {
            // Both held by presses without a release between, then one release for both.
            window.Mouse(WM_LBUTTONDOWN, 70, 20);
            window.Mouse(WM_LBUTTONDOWN, kOnX, kOnY);
            // Released at 30, 30, which is on the doomed button and off the other one at 60 to 99.
            // The first gets a click and destroys itself, and the second must still get its
            // release.
            window.Mouse(WM_LBUTTONUP, kOnX, kOnY);
            EXPECT_EQ(button.calls, (std::vector<std::string>{"press 0", "release 0"}))
                << "the button after the destroyed one was skipped";
        }
        EXPECT_EQ(SelfDestroyingButton::lastCalls, std::vector<std::string>{"click 0"});
        EXPECT_FALSE(IsWindow(doomedWindow));
        bool untouched = true;
        // One byte that differs from the mark is enough to clear the flag, wherever in the object
        // the write landed.
        for (unsigned char byte : storage) untouched &= byte == SelfDestroyingButton::kMark;
        EXPECT_TRUE(untouched) << "written to after its handler destroyed it";
        window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
    }
}

TEST_F(ButtonHostTest, TheTimerTicksHeldButtonsAndRefreshesTheHover) {
    ASSERT_TRUE(window.host.StartTimer(77));
    window.Mouse(WM_LBUTTONDOWN, kOnX, kOnY);
    // Three ticks show a timer that repeats, not a single call made at the press.
    ASSERT_TRUE(message_pump::PumpUntil([&] { return button.ticks.size() >= 3; }, 10000));
    EXPECT_EQ(button.ticks.front(), false) << "held by the left button: not idle";
    window.Mouse(WM_LBUTTONUP, kOnX, kOnY);
    const size_t heldTicks = button.ticks.size();
    // The cursor leaves without a WM_MOUSEMOVE reaching the host: the timer sees it.
    HostWindow::MoveCursor(window.ScreenPoint(kOffX, kOffY));
    EXPECT_TRUE(message_pump::PumpUntil([&] { return button.State() == Normal; }, 10000));
    // Waiting for two more ticks of the host proves that the timer still runs. Without that, an
    // unchanged count on the button could just mean that no tick had come.
    const uint32_t ticks = window.host.TickCount();
    EXPECT_TRUE(
        message_pump::PumpUntil([&] { return window.host.TickCount() >= ticks + 2; }, 10000));
    EXPECT_EQ(button.ticks.size(), heldTicks) << "a button let go hears no ticks";
    EXPECT_EQ(window.handled[WM_TIMER], 1);
    window.host.Clear();
    const uint32_t cleared = window.host.TickCount();
    // Gives a timer that was still running some time to raise the count before it is compared.
    message_pump::PumpFor(300);
    EXPECT_EQ(window.host.TickCount(), cleared) << "Clear stops the timer";
}

TEST_F(ButtonHostTest, TheHintShowsWhileTheMouseRestsOnTheButton) {
    ButtonSpec spec = ProbeSpec(10, 10);
    spec.toolTip = u"What this button does";
    ASSERT_TRUE(button.Create(window.host, spec));
    auto shown = [&] { return button.ToolTip().ShownWindow() != nullptr; };
    window.Mouse(WM_MOUSEMOVE, kOnX, kOnY);
    EXPECT_TRUE(message_pump::PumpUntil(shown, 10000));
    window.Mouse(WM_MOUSEMOVE, kOffX, kOffY);
    EXPECT_TRUE(message_pump::PumpUntil([&] { return !shown(); }, 10000));
    // Taken down while its hint shows: the hint goes, and with it the manager thread.
    window.Mouse(WM_MOUSEMOVE, kOnX, kOnY);
    ASSERT_TRUE(message_pump::PumpUntil(shown, 10000));
    window.host.Clear();
    // Checked without pumping: the hint must be gone when Clear returns. The manager thread ends
    // in its own time, so the next line waits for it.
    EXPECT_FALSE(shown());
    EXPECT_TRUE(message_pump::PumpUntil([] { return !XToolTip::ManagerRunning(); }, 10000));
}

namespace {

// A modeless dialog with an edit field, a default OK button and a toolkit button after the edit
// in the tab order, pumped through IsDialogMessageW as a form's message loop is.
class ButtonDialog {
  public:
    ButtonDialog() {
        DialogTemplate layout(WS_POPUP | WS_VISIBLE | WS_CAPTION, 160, 60, L"buttons");
        layout.AddItem(WS_TABSTOP | WS_BORDER, 5, 5, 60, 12, kEdit, DialogTemplate::kEdit);
        layout.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 40, 40, 14, IDOK, DialogTemplate::kButton,
                       L"OK");
        // The object is passed along for the procedure to store at WM_INITDIALOG. The host member
        // already exists by then, so messages sent during creation can be routed before SetWindow
        // names the dialog.
        dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), nullptr,
                                            &Procedure, reinterpret_cast<LPARAM>(this));
        host.SetWindow(dialog);
    }
    ~ButtonDialog() {
        host.Clear();
        DestroyWindow(dialog);
        message_pump::Drain();
    }
    ButtonDialog(const ButtonDialog&) = delete;
    ButtonDialog& operator=(const ButtonDialog&) = delete;

    // Real key strokes, delivered to whichever window has the focus.
    static void Press(WORD key) {
        // One stroke down and one up. They go through the system's input, so IsDialogMessageW sees
        // them as it would see a user's keys, and the dialog must be in the foreground to get
        // them.
        INPUT strokes[2]{};
        for (INPUT& stroke : strokes) {
            stroke.type = INPUT_KEYBOARD;
            stroke.ki.wVk = key;
        }
        strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, strokes, sizeof(INPUT));
    }
    bool PumpUntil(const std::function<bool()>& done) {
        // The unsigned difference stays right when the tick count wraps during the wait.
        const DWORD started = GetTickCount();
        while (!done() && GetTickCount() - started < 10000) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // A message that the dialog code has used must not be dispatched a second time.
                // This call is what turns Tab into a focus change and Enter into the default
                // button.
                if (IsDialogMessageW(dialog, &message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            // Sleeps until input comes, for 10 ms at the longest, so a condition that changes
            // without a message is still noticed and the loop does not spin.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return done();
    }

    static constexpr WORD kEdit = 100;
    HWND dialog = nullptr;
    ButtonHost host;
    int okCommands = 0;

  private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        auto* self = reinterpret_cast<ButtonDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Messages that arrive before WM_INITDIALOG find no object stored yet and go to the
        // dialog's default handling.
        if (self == nullptr) return FALSE;
        // Counted before routing, so an OK command shows even if the host were to claim the
        // message.
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) ++self->okCommands;
        int32_t handled = 0;
        const LRESULT result = self->host.RouteMessage(window, message, wParam, lParam, &handled);
        if (handled == 0) return FALSE;
        // A dialog procedure returns whether it handled the message, so the host's actual result
        // has to be left in this slot.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
        return TRUE;
    }
};

}  // namespace

TEST(ButtonInDialog, TabReachesTheButtonAndItsKeysAreItsOwn) {
    ButtonDialog dialog;
    ProbeButton button;
    ASSERT_TRUE(button.Create(dialog.host, ProbeSpec(120, 10)));
    HWND edit = GetDlgItem(dialog.dialog, ButtonDialog::kEdit);
    // The tab order follows the window order. The button was made last and would come after OK, so
    // it is moved to directly behind the edit field.
    SetWindowPos(button.Window(), edit, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(dialog.dialog);
    SetFocus(edit);
    ASSERT_TRUE(dialog.PumpUntil([&] { return GetFocus() == edit; }));

    ButtonDialog::Press(VK_TAB);
    EXPECT_TRUE(dialog.PumpUntil([&] { return button.FocusVisible(); }));
    EXPECT_EQ(GetFocus(), button.Window());
    button.Paint(nullptr, Normal, true);
    EXPECT_EQ(PixelOf(button, kSide / 2, 1), kFocus) << "the focus look after a real Tab";

    struct Case {
        const char* name;
        WORD key;
    } const cases[] = {{"enter", VK_RETURN}, {"space", VK_SPACE}};
    for (const Case& c : cases) {
        button.calls.clear();
        ButtonDialog::Press(c.key);
        // Waits for two calls, because the click comes with the key-up, which may be pumped later
        // than the key-down.
        EXPECT_TRUE(dialog.PumpUntil([&] { return button.calls.size() >= 2; })) << c.name;
        EXPECT_EQ(button.calls, (Calls{"press 0", "click 0"})) << c.name;
    }
    // The dialog's default button is OK, so an Enter that the toolkit button had not claimed would
    // be counted here.
    EXPECT_EQ(dialog.okCommands, 0) << "Enter went to the button, not to the default button";
}
