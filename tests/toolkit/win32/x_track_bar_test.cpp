#include "toolkit/win32/x_track_bar.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include "support/message_pump.h"
#include "support/routing_parent.h"

namespace {

class CountingTrackBar : public XTrackBar {
  public:
    int scrolls = 0;
    bool letThrough = false;
    int32_t* formFlag = nullptr;  // the form's handled flag, as a form's own slider reaches it
    void OnScroll() override {
        ++scrolls;
        if (letThrough && formFlag != nullptr) *formFlag = 0;
    }
};

}  // namespace

TEST(XTrackBar, ClaimsTheScrollsOfItsSliderForOnScroll) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    RoutingParent parent;
    ASSERT_NE(parent.window, nullptr);
    HWND slider = parent.AddChild(TRACKBAR_CLASSW, TBS_HORZ, 501, {10, 10, 210, 40});
    HWND other = parent.AddChild(TRACKBAR_CLASSW, TBS_HORZ, 502, {10, 50, 210, 80});
    ASSERT_NE(slider, nullptr);
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(other, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));

    CountingTrackBar track;
    track.Setup(slider);
    int defaultSaw = 0;
    parent.route = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, int32_t* handled) {
        track.formFlag = handled;
        const LRESULT result = track.RouteMessage(w, m, wp, lp, handled);
        if ((m == WM_HSCROLL || m == WM_VSCROLL) && *handled == 0) ++defaultSaw;
        return result;
    };

    // Keys move a real slider, which tells its parent.
    SetFocus(slider);
    SendMessageW(slider, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(slider, WM_KEYUP, VK_RIGHT, 0);
    message_pump::Drain();
    EXPECT_GE(track.scrolls, 1);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(defaultSaw, 0);

    // The other slider's scrolls pass by.
    const int before = track.scrolls;
    SetFocus(other);
    SendMessageW(other, WM_KEYDOWN, VK_RIGHT, 0);
    message_pump::Drain();
    EXPECT_EQ(track.scrolls, before);
    EXPECT_GE(defaultSaw, 1);

    // A handler that clears the flag lets the message go on.
    track.letThrough = true;
    defaultSaw = 0;
    SendMessageW(parent.window, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(track.scrolls, before + 1);
    EXPECT_EQ(defaultSaw, 1);

    // Nothing else is claimed, and without a slider nothing at all.
    int32_t handled = 0;
    EXPECT_EQ(track.RouteMessage(parent.window, WM_COMMAND, 0, reinterpret_cast<LPARAM>(slider), &handled), 0);
    EXPECT_EQ(handled, 0);
    XTrackBar none;
    EXPECT_EQ(none.RouteMessage(parent.window, WM_HSCROLL, 0, 0, &handled), 0);
    EXPECT_EQ(handled, 0);
}
