// Subclassing a real control: its messages are offered to the object first, and Detach gives the
// control its own procedure back.
#include "toolkit/win32/x_subclass_ctrl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Claims the messages listed in its set by raising the handled flag and answering 99. For the
// others it leaves the flag alone, and its return value of 0 is not what the sender gets: the
// control's own procedure answers.
class ClaimingControl : public XSubClassCtrl {
  public:
    std::set<UINT> claimed;
    int offered = 0;
    LRESULT OnSubclassMessage(HWND, UINT message, WPARAM, LPARAM, int32_t* handled) override {
        ++offered;
        if (claimed.count(message) == 0) return 0;
        *handled = 1;
        return 99;
    }
};

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        edit_ = CreateWindowExW(0, L"EDIT", L"hello", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                                parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(edit_, nullptr);
        // Read before any Attach, so it is the procedure that detaching has to put back.
        original_ = GetWindowLongPtrW(edit_, GWLP_WNDPROC);
    }
    // Destroying the parent destroys the edit control with it, unless a test has done so already.
    void TearDown() override { DestroyWindow(parent_); }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
    LONG_PTR original_ = 0;
};

TEST_F(ControlTest, ClaimedMessagesStopAtTheObjectAndTheRestReachTheControl) {
    ClaimingControl control;
    ASSERT_TRUE(control.Attach(edit_));
    EXPECT_EQ(control.Control(), edit_);
    EXPECT_NE(GetWindowLongPtrW(edit_, GWLP_WNDPROC), original_);
    control.claimed = {WM_GETTEXTLENGTH};
    EXPECT_EQ(SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0), 99);
    SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
    wchar_t text[16] = {};
    GetWindowTextW(edit_, text, 16);
    EXPECT_STREQ(text, L"changed");
    // At least the length query, WM_SETTEXT and the WM_GETTEXT sent by GetWindowTextW were
    // offered; the control may cause more.
    EXPECT_GE(control.offered, 3);

    control.Detach();
    EXPECT_EQ(control.Control(), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(edit_, GWLP_WNDPROC), original_);
    EXPECT_EQ(GetWindowLongPtrW(edit_, GWLP_USERDATA), 0);
    const int offered = control.offered;
    // The real answer, the seven letters of "changed", in place of the claimed 99.
    EXPECT_EQ(SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0), 7);
    EXPECT_EQ(control.offered, offered);
    // A second Detach finds nothing attached and must do nothing.
    control.Detach();
}

TEST_F(ControlTest, AttachingElsewhereAndDestroyingDetach) {
    const HWND other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 30, 100, 20, parent_,
                                       nullptr, nullptr, nullptr);
    const LONG_PTR otherOriginal = GetWindowLongPtrW(other, GWLP_WNDPROC);
    {
        ClaimingControl control;
        ASSERT_TRUE(control.Attach(edit_));
        // Attaching to another control first lets go of the earlier one, so one object never holds
        // two.
        ASSERT_TRUE(control.Attach(other));
        EXPECT_EQ(GetWindowLongPtrW(edit_, GWLP_WNDPROC), original_);
        EXPECT_EQ(control.Control(), other);
    }
    // No Detach was called: the destructor at the end of the block put the procedure back.
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), otherOriginal);

    // A control destroyed while attached leaves the object detached, its handle forgotten.
    ClaimingControl control;
    ASSERT_TRUE(control.Attach(other));
    // WM_NCDESTROY is the last message a window receives, so it is the last chance to forget the
    // handle.
    DestroyWindow(other);
    EXPECT_EQ(control.Control(), nullptr);

    // So does one whose handler claims WM_NCDESTROY: the handle is dead afterwards, and the
    // destructor must not write to it.
    ClaimingControl claiming;
    // Claiming keeps this message from the control's procedure, but it must not keep the object
    // from detaching.
    claiming.claimed = {WM_NCDESTROY};
    ASSERT_TRUE(claiming.Attach(edit_));
    DestroyWindow(edit_);
    EXPECT_EQ(claiming.Control(), nullptr);
}

TEST(XSubClassCtrl, ASubclassThePlatformRefusesLeavesTheObjectDetached) {
    const HWND gone = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    DestroyWindow(gone);
    for (HWND window : {gone, static_cast<HWND>(nullptr)}) {
        // GetWindowLongPtrW gives 0 for a handle that is not a window, so a refused Attach is
        // compared with the same reading taken beforehand.
        const LONG_PTR procedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
        ClaimingControl control;
        EXPECT_FALSE(control.Attach(window));
        EXPECT_EQ(control.Control(), nullptr);
        EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), procedure);
    }
}

}  // namespace
