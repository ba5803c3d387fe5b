// Messages sent to real windows and dialogs reach the operations, and their results reach the
// platform, as the routing rules say.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/dialog_template.h"
#include "support/message_pump.h"
#include "toolkit/win32/x_window_probe.h"

namespace {

constexpr WORD kEditId = 100;

// A modeless dialog bound to probe, with one edit control that takes the default focus.
HWND CreateProbeDialog(ProbeWindow& probe) {
    DialogTemplate dialog(WS_POPUP | WS_VISIBLE | WS_CAPTION, 120, 60, L"probe dialog");
    dialog.AddItem(WS_TABSTOP | WS_BORDER, 10, 10, 80, 14, kEditId, DialogTemplate::kEdit);
    probe.Destroy();
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), nullptr,
                                      &XWindow::DialogProc, reinterpret_cast<LPARAM>(&probe));
}

TEST(XWindowDispatch, ButtonIdentifiersOneToNineComeBeforeOnCommand) {
    const char* const buttons[] = {"", "OnOK", "OnCancel", "OnAbort", "OnRetry", "OnIgnore",
                                   "OnYes", "OnNo", "OnCloseCommand", "OnHelp", ""};
    ProbeWindow probe;
    CreateProbe(probe);
    ASSERT_NE(probe.Window(), nullptr);
    for (WORD code : {0, 1}) {
        for (WORD id = 1; id <= 10; ++id) {
            SCOPED_TRACE("control " + std::to_string(id) + ", notification " + std::to_string(code));
            probe.calls.clear();
            EXPECT_EQ(SendMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(id, code), 0), 0);
            std::vector<std::string> expected;
            if (code == 0 && buttons[id][0] != 0) expected.push_back(buttons[id]);
            expected.push_back("OnCommand " + std::to_string(id) + " " + std::to_string(code));
            EXPECT_EQ(probe.calls, expected);
        }
    }
}

TEST(XWindowDispatch, WmInitDialogAnswersTrueEvenWhenOnCreateAsksForTheDefault) {
    ProbeWindow probe;
    probe.clearing = {"OnCreate"};
    const HWND dialog = CreateProbeDialog(probe);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(probe.Window(), dialog);
    EXPECT_TRUE(probe.IsDialog());
    ASSERT_FALSE(probe.calls.empty());
    EXPECT_EQ(probe.calls.front(), "OnCreate");
    // TRUE lets the platform give the first tab stop the focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEditId));
    EXPECT_EQ(XWindow::DialogProc(dialog, WM_INITDIALOG, 0, 0), TRUE);
    probe.Destroy();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(XWindowDispatch, DialogResultsGoToMsgResultExceptControlColours) {
    ProbeWindow probe;
    const HWND dialog = CreateProbeDialog(probe);
    ASSERT_NE(dialog, nullptr);
    probe.notifyResult = 1234;
    NMHDR header{dialog, 1, 7};
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 1234);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 1234);

    // The brush is the procedure's own answer; the message result is left alone.
    probe.brush = reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH));
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 77);
    HDC dc = GetDC(dialog);
    EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, kEditId))),
              probe.brush);
    ReleaseDC(dialog, dc);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 77);

    // A claimed message's result is the message result too.
    probe.claimed = {WM_NOTIFY};
    probe.rawResult = 55;
    probe.calls.clear();
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 55);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 55);
    EXPECT_TRUE(probe.calls.empty());
}

// Nested messages that a handler causes: each is one the table does not name, so each nested
// dispatch ends with the flag clear.
enum class Nesting { SendToItself, PumpPosted, ModalLoop };

INT_PTR CALLBACK EndSoonProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The owner gets this (and WM_ENABLE) from inside the modal loop.
        PostMessageW(reinterpret_cast<HWND>(lParam), WM_APP + 2, 0, 0);
        SetTimer(dialog, 1, 10, nullptr);
        return TRUE;
    }
    if (message == WM_TIMER) {
        KillTimer(dialog, 1);
        EndDialog(dialog, 7);
        return TRUE;
    }
    return FALSE;
}

void Nest(Nesting nesting, HWND window) {
    switch (nesting) {
    case Nesting::SendToItself: SendMessageW(window, WM_APP + 1, 0, 0); break;
    case Nesting::PumpPosted:
        PostMessageW(window, WM_APP + 2, 0, 0);
        InvalidateRect(window, nullptr, FALSE);
        message_pump::Drain();
        break;
    case Nesting::ModalLoop: {
        DialogTemplate modal(WS_POPUP | WS_CAPTION, 60, 30, L"nested modal");
        EXPECT_EQ(DialogBoxIndirectParamW(GetModuleHandleW(nullptr), modal.Get(), window,
                                          &EndSoonProc, reinterpret_cast<LPARAM>(window)),
                  7);
        EnableWindow(window, TRUE);
        break;
    }
    }
}

TEST(XWindowDispatch, AClaimSurvivesTheNestedMessagesOfItsHandler) {
    struct Case {
        const char* name;
        bool dialog;
        UINT message;
        const char* claimIn;  // the handler that claims and then nests
    } cases[] = {
        // Unclaimed, WM_CLOSE destroys a window and makes a dialog post IDCANCEL to itself.
        {"window, OnClose", false, WM_CLOSE, "OnClose"},
        {"window, OnRawMessage", false, WM_CLOSE, "OnRawMessage"},
        {"dialog, OnClose", true, WM_CLOSE, "OnClose"},
        {"dialog, OnRawMessage", true, WM_NOTIFY, "OnRawMessage"},
    };
    for (const Case& c : cases) {
        for (Nesting nesting : {Nesting::SendToItself, Nesting::PumpPosted, Nesting::ModalLoop}) {
            SCOPED_TRACE(std::string(c.name) + ", nesting " +
                         std::to_string(static_cast<int>(nesting)));
            ProbeWindow probe;
            if (!c.dialog) CreateProbe(probe);
            const HWND window = c.dialog ? CreateProbeDialog(probe) : probe.Window();
            ASSERT_NE(window, nullptr);
            const bool raw = std::string(c.claimIn) == "OnRawMessage";
            if (raw) probe.claimed = {c.message};
            probe.rawResult = 55;
            probe.notifyResult = 1234;
            probe.nestIn = c.claimIn;
            probe.nested = [&] { Nest(nesting, window); };
            probe.calls.clear();
            NMHDR header{window, 1, 7};
            const LRESULT result =
                SendMessageW(window, c.message, 1, reinterpret_cast<LPARAM>(&header));
            const LRESULT stored = GetWindowLongPtrW(window, DWLP_MSGRESULT);
            // What DefDlgProcW posts for an unclaimed WM_CLOSE arrives now.
            message_pump::Drain();
            EXPECT_FALSE(probe.nested) << "the handler never ran";
            if (!IsWindow(window)) {
                ADD_FAILURE() << "the window was closed";
                continue;
            }
            EXPECT_EQ(probe.Window(), window);
            // A visible dialog also paints and moves its focus meanwhile; those calls are not
            // what this is about.
            const auto count = [&](const char* call) {
                return std::count(probe.calls.begin(), probe.calls.end(), call);
            };
            EXPECT_EQ(count("OnCancel"), 0);
            EXPECT_EQ(count("OnNotify"), 0);
            EXPECT_EQ(count("OnClose"), raw ? 0 : 1);
            if (raw) {
                EXPECT_EQ(result, 55);
                EXPECT_TRUE(!c.dialog || stored == 55) << stored;
            }
        }
    }
}

TEST(XWindowDispatch, ADialogProcedureAnswersItsClaimAfterNestedMessages) {
    ProbeWindow probe;
    const HWND dialog = CreateProbeDialog(probe);
    ASSERT_NE(dialog, nullptr);
    // OnCommand leaves its message handled: TRUE, whatever its nested messages answered.
    probe.nestIn = "OnCommand";
    probe.nested = [&] { Nest(Nesting::SendToItself, dialog); };
    EXPECT_EQ(XWindow::DialogProc(dialog, WM_COMMAND, MAKEWPARAM(500, 0), 0), TRUE);
    EXPECT_FALSE(probe.nested);
    // A nested message may also leave the flag set where the outer handler asked for the
    // default: the outer answer stays FALSE.
    probe.clearing = {"OnClose"};
    probe.nestIn = "OnClose";
    probe.nested = [&] { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(500, 0), 0); };
    EXPECT_EQ(XWindow::DialogProc(dialog, WM_CLOSE, 0, 0), FALSE);
    EXPECT_FALSE(probe.nested);
}

// The calls whose name starts with prefix: a real ShowWindow or activation brings messages of
// the platform's own around the one a case is about.
std::vector<std::string> CallsOf(const ProbeWindow& probe, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : probe.calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

TEST(XWindowDispatch, PointerMessagesPassSignedCoordinatesKeysAndTheirOwnNumber) {
    ProbeWindow probe;
    CreateProbe(probe);
    ProbeWindow other;
    CreateProbe(other);
    const HWND self = probe.Window();
    struct Case {
        UINT message;
        WPARAM wParam;
        int16_t x, y;
        const char* expected;  // the first call; WM_RBUTTONUP's default adds WM_CONTEXTMENU
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, -3, -7, "OnMouseDown -3 -7 513 1"},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 32767, -32768, "OnMouseDown 32767 -32768 516 6"},
        {WM_MBUTTONDOWN, MK_MBUTTON, -1, 0, "OnMouseDown -1 0 519 16"},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, -40, 5, "OnMouseDoubleClick -40 5 515 1"},
        {WM_RBUTTONDBLCLK, 0, 5, -40, "OnMouseDoubleClick 5 -40 518 0"},
        {WM_MBUTTONDBLCLK, MK_CONTROL, -9, -9, "OnMouseDoubleClick -9 -9 521 8"},
        {WM_LBUTTONUP, 0, -2, -2, "OnMouseUp -2 -2 514 0"},
        {WM_RBUTTONUP, MK_SHIFT, -600, 3, "OnMouseUp -600 3 517 4"},
        {WM_MBUTTONUP, 0, 0, -1, "OnMouseUp 0 -1 520 0"},
        {WM_MOUSEMOVE, MK_CONTROL | MK_LBUTTON, -100, -200, "OnMouseMove -100 -200 9"},
        // The wheel's delta is the signed high word, its keys the low word; x and y are the
        // screen's, passed as they come.
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL | MK_SHIFT, static_cast<WORD>(-120)), -5, 900,
         "OnMouseWheel -5 900 -120 12"},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 1279, -1, "OnMouseWheel 1279 -1 240 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        probe.calls.clear();
        SendMessageW(self, c.message, c.wParam, MAKELPARAM(c.x, c.y));
        ASSERT_FALSE(probe.calls.empty());
        EXPECT_EQ(probe.calls.front(), c.expected);
    }

    // The clicked window is wParam's; a key-made menu comes at -1, -1.
    const struct {
        HWND clicked;
        int16_t x, y;
        const char* expected;
    } menus[] = {
        {self, -20, -30, "OnContextMenu self -20 -30"},
        {other.Window(), -1, -1, "OnContextMenu other -1 -1"},
        {nullptr, 400, -32768, "OnContextMenu null 400 -32768"},
    };
    for (const auto& c : menus) {
        probe.calls.clear();
        SendMessageW(self, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.clicked),
                     MAKELPARAM(c.x, c.y));
        EXPECT_EQ(probe.calls, std::vector<std::string>{c.expected});
    }
}

TEST(XWindowDispatch, ARealWheelTurnComesWithTheCursorsScreenPosition) {
    ProbeWindow probe;
    CreateProbe(probe, WS_POPUP | WS_VISIBLE);
    const HWND window = probe.Window();
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    // The window's client area starts at 100, 120: the screen's point is not the client's.
    ASSERT_TRUE(SetCursorPos(150, 170));
    message_pump::Drain();
    probe.calls.clear();
    INPUT turn{};
    turn.type = INPUT_MOUSE;
    turn.mi.dwFlags = MOUSEEVENTF_WHEEL;
    turn.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    ASSERT_EQ(SendInput(1, &turn, sizeof(turn)), 1u);
    ASSERT_TRUE(
        message_pump::PumpUntil([&] { return !CallsOf(probe, "OnMouseWheel").empty(); }, 10000));
    EXPECT_EQ(CallsOf(probe, "OnMouseWheel"),
              std::vector<std::string>{"OnMouseWheel 150 170 -120 0"});
}

TEST(XWindowDispatch, ActivationAndShowingAreSplitByTheirWParam) {
    ProbeWindow probe;
    CreateProbe(probe);
    ProbeWindow other;
    CreateProbe(other);
    const HWND self = probe.Window(), otherWindow = other.Window();
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* expected;
    } cases[] = {
        {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(otherWindow),
         "OnActivate other 0 1"},
        {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0xFFFF), 0, "OnActivate null 1 2"},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), reinterpret_cast<LPARAM>(otherWindow),
         "OnDeactivate other 1"},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0, "OnDeactivate null 0"},
        {WM_SHOWWINDOW, TRUE, SW_PARENTOPENING, "OnShow 3"},
        {WM_SHOWWINDOW, 2, 0, "OnShow 0"},
        {WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING, "OnHide 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        probe.calls.clear();
        SendMessageW(self, c.message, c.wParam, c.lParam);
        // A WM_ACTIVATE's default sets the focus, which may really activate the window after.
        ASSERT_FALSE(probe.calls.empty());
        EXPECT_EQ(probe.calls.front(), c.expected);
    }

    // The same from the platform itself.
    probe.calls.clear();
    ShowWindow(self, SW_SHOW);
    EXPECT_EQ(CallsOf(probe, "OnShow"), std::vector<std::string>{"OnShow 0"});
    ShowWindow(otherWindow, SW_SHOW);
    probe.calls.clear();
    other.calls.clear();
    SetActiveWindow(self);
    SetActiveWindow(otherWindow);
    message_pump::Drain();
    EXPECT_EQ(CallsOf(probe, "OnDeactivate"), std::vector<std::string>{"OnDeactivate other 0"});
    EXPECT_EQ(CallsOf(other, "OnActivate"), std::vector<std::string>{"OnActivate other 0 1"});
    probe.calls.clear();
    ShowWindow(self, SW_HIDE);
    EXPECT_EQ(CallsOf(probe, "OnHide"), std::vector<std::string>{"OnHide 0"});
}

TEST(XWindowDispatch, SystemCommandsLoseTheirLowBitsAndKeepTheDefault) {
    for (WPARAM low : {0x0, 0x1, 0x7, 0xF}) {
        SCOPED_TRACE(low);
        ProbeWindow probe;
        CreateProbe(probe);
        // OnSysCommand leaves the message handled; SC_CLOSE's default still sends WM_CLOSE,
        // which OnClose claims, so the window stays.
        SendMessageW(probe.Window(), WM_SYSCOMMAND, SC_CLOSE | low, 0);
        EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnSysCommand 61536", "OnClose"}));
        EXPECT_TRUE(IsWindow(probe.Window()));
    }
    // Claimed before the table, it gets no default.
    ProbeWindow probe;
    CreateProbe(probe);
    probe.claimed = {WM_SYSCOMMAND};
    SendMessageW(probe.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(probe.calls.empty());
}

TEST(XWindowDispatch, ControlColoursOfWindowsAndDialogs) {
    const LRESULT gray = reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH));
    struct Case {
        bool dialog;
        UINT message;
        bool clears;
    } cases[] = {
        {false, WM_CTLCOLORSTATIC, false}, {false, WM_CTLCOLORSTATIC, true},
        {false, WM_CTLCOLORDLG, false},    {false, WM_CTLCOLORDLG, true},
        {true, WM_CTLCOLORSTATIC, false},  {true, WM_CTLCOLORSTATIC, true},
        {true, WM_CTLCOLORDLG, false},     {true, WM_CTLCOLORDLG, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog ? "dialog " : "window ") +
                     (c.message == WM_CTLCOLORDLG ? "WM_CTLCOLORDLG" : "WM_CTLCOLORSTATIC") +
                     (c.clears ? ", cleared" : ""));
        ProbeWindow probe;
        if (!c.dialog) CreateProbe(probe);
        const HWND window = c.dialog ? CreateProbeDialog(probe) : probe.Window();
        ASSERT_NE(window, nullptr);
        probe.brush = gray;
        const char* operation =
            c.message == WM_CTLCOLORDLG ? "OnCtlColorDialog" : "OnCtlColorStatic";
        if (c.clears) probe.clearing = {operation};
        if (c.dialog) SetWindowLongPtrW(window, DWLP_MSGRESULT, 77);
        probe.calls.clear();
        HDC dc = GetDC(window);
        const LRESULT result = SendMessageW(window, c.message, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(window));
        ReleaseDC(window, dc);
        EXPECT_EQ(probe.calls, std::vector<std::string>{operation});
        if (c.clears) {
            // The platform's own brush.
            EXPECT_NE(result, gray);
            EXPECT_NE(result, 0);
        } else {
            EXPECT_EQ(result, gray);
            // The brush is the answer itself; a dialog's message result stays as it was.
            EXPECT_EQ(c.dialog ? GetWindowLongPtrW(window, DWLP_MSGRESULT) : 77, 77);
        }
    }
}

TEST(XWindowDispatch, RawMessageClaimsAMessageOfAWindow) {
    ProbeWindow probe;
    CreateProbe(probe);
    probe.claimed = {WM_CLOSE};
    probe.rawResult = 55;
    // Unclaimed, WM_CLOSE would reach DefWindowProcW and destroy the window.
    EXPECT_EQ(SendMessageW(probe.Window(), WM_CLOSE, 0, 0), 55);
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_TRUE(IsWindow(probe.Window()));
    probe.claimed.clear();
    probe.clearing = {"OnClose"};
    const HWND window = probe.Window();
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"OnClose"});
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(probe.Window(), nullptr);
}

TEST(XWindowDispatch, PaintAlwaysReachesTheDefaultWhichValidates) {
    struct Case {
        const char* name;
        bool claimRaw;
        bool validated;
    } cases[] = {
        {"handled by OnPaint", false, true},
        {"claimed before OnPaint", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWindow probe;
        CreateProbe(probe, WS_POPUP | WS_VISIBLE);
        message_pump::Drain();
        if (c.claimRaw) probe.claimed = {WM_PAINT};
        InvalidateRect(probe.Window(), nullptr, FALSE);
        probe.calls.clear();
        SendMessageW(probe.Window(), WM_PAINT, 0, 0);
        EXPECT_EQ(GetUpdateRect(probe.Window(), nullptr, FALSE) == FALSE, c.validated);
        EXPECT_EQ(probe.calls.size(), c.claimRaw ? 0u : 1u);
    }
}

TEST(XWindowDispatch, EraseBackgroundAnswersOneWhenHandled) {
    struct Case {
        bool clears;
        LRESULT expected;  // a class without a background brush erases nothing by default
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases) {
        ProbeWindow probe;
        CreateProbe(probe);
        if (c.clears) probe.clearing = {"OnEraseBackground"};
        HDC dc = GetDC(probe.Window());
        EXPECT_EQ(SendMessageW(probe.Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0),
                  c.expected);
        ReleaseDC(probe.Window(), dc);
    }
}

TEST(XWindowDispatch, TimersReachOnTimerOnlyForTheirOwnIdentifiers) {
    // An identifier not in the list calls nothing and still counts as handled. A window cannot
    // show that: DefWindowProcW answers 0 for WM_TIMER too and has no other effect (Wine's does
    // not call the TIMERPROC that lParam names either; DispatchMessageW does). A dialog
    // procedure's answer is the flag itself, and FALSE would hand the message to DefDlgProcW.
    {
        ProbeWindow dialogProbe;
        const HWND dialog = CreateProbeDialog(dialogProbe);
        ASSERT_NE(dialog, nullptr);
        dialogProbe.calls.clear();
        EXPECT_EQ(XWindow::DialogProc(dialog, WM_TIMER, 41, 0), TRUE);
        EXPECT_TRUE(dialogProbe.calls.empty());
    }
    ProbeWindow probe;
    CreateProbe(probe);
    EXPECT_EQ(SendMessageW(probe.Window(), WM_TIMER, 41, 0), 0);
    EXPECT_TRUE(probe.calls.empty());

    ASSERT_TRUE(probe.AddTimer(42, 0x123456789ABCull, 10));
    ASSERT_TRUE(message_pump::PumpUntil([&] { return !probe.calls.empty(); }, 10000));
    EXPECT_EQ(probe.calls.front(), "OnTimer 42");
    EXPECT_EQ(probe.timerValue, 0x123456789ABCull);

    // Taking the window down from its own timer neither hangs on the timer list nor leaves the
    // timer running.
    probe.destroyInTimer = true;
    probe.calls.clear();
    ASSERT_TRUE(message_pump::PumpUntil([&] { return probe.Window() == nullptr; }, 10000));
    EXPECT_EQ(probe.calls, std::vector<std::string>{"OnTimer 42"});
    EXPECT_FALSE(probe.AddTimer(43, 0, 10));
}

TEST(XWindowDispatch, MessagesBeforeWmCreateGetTheDefault) {
    ProbeWindow probe;
    CreateProbe(probe);
    // WM_NCCREATE must have reached DefWindowProcW, or there would be no window.
    ASSERT_NE(probe.Window(), nullptr);
    ASSERT_FALSE(probe.messages.empty());
    EXPECT_EQ(probe.messages.front(), static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(XWindow::Lookup(probe.Window()), &probe);
}

TEST(XWindowDispatch, ADialogWithoutItsObjectAnswersFalse) {
    EXPECT_EQ(XWindow::DialogProc(GetDesktopWindow(), WM_COMMAND, 1, 0), FALSE);
    EXPECT_EQ(XWindow::DialogProc(nullptr, WM_INITDIALOG, 0, 0), FALSE);
}

}  // namespace
