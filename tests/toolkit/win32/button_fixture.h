#pragma once
// A top-level window that feeds its messages to a ButtonHost, as the settings panel does, and a
// button that records what the host and the keyboard make it do.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/fixture_ids.h"
#include "support/gui_resources.h"
#include "support/message_pump.h"
#include "support/routing_parent.h"
#include "toolkit/win32/button_host.h"
#include "toolkit/win32/x_button.h"

namespace button_fixture {

// Colours far apart, so each look is told by one pixel.
constexpr uint32_t kFace = 0x404040, kHot = 0x00C000, kPressed = 0xC00000, kFocus = 0x0000C0;
// The fixture icon is a red square at 32 pixels; it is shown at half of that.
constexpr uint32_t kIconRed = 0x0000FF;
constexpr int kSide = 40, kIconShown = 16;
constexpr int kIconLeft = (kSide - kIconShown) / 2;  // centred on the middle

class ProbeButton : public XButton {
  public:
    void OnClick(int32_t mouseButton) override {
        calls.push_back("click " + std::to_string(mouseButton));
    }
    void OnPress(int32_t mouseButton) override {
        calls.push_back("press " + std::to_string(mouseButton));
    }
    void OnRelease(int32_t mouseButton) override {
        calls.push_back("release " + std::to_string(mouseButton));
    }
    void OnTick(bool idle) override { ticks.push_back(idle); }
    std::vector<std::string> calls;
    std::vector<bool> ticks;
};

// A button of kSide × kSide with the fixture icon and square corners, so that edge pixels show
// the face.
inline ButtonSpec ProbeSpec(int x = 10, int y = 10) {
    ButtonSpec spec;
    spec.x = x;
    spec.y = y;
    spec.width = kSide;
    spec.height = kSide;
    spec.text = u"probe";
    spec.backgroundColour = kFace;
    spec.hotColour = kHot;
    spec.pressedColour = kPressed;
    spec.focusColour = kFocus;
    spec.icon.resourceId = kFixtureIcon;
    spec.icon.loadSize = 32;
    spec.icon.scale = {1, 2};
    return spec;
}

// The host window: a routing parent that hands its messages to a ButtonHost, counting the menus
// it was asked to show.
class HostWindow {
  public:
    HostWindow() {
        parent.route = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              int32_t* claimed) {
            if (message == WM_INITMENUPOPUP) ++menusShown;
            const LRESULT result = host.RouteMessage(window, message, wParam, lParam, claimed);
            handled[message] = *claimed;
            return result;
        };
        window = parent.window;
        host.SetWindow(window);
        message_pump::Drain();
    }
    ~HostWindow() {
        host.Clear();
        parent.route = nullptr;
        message_pump::Drain();
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The screen point at (x, y) of the host's client area.
    POINT ScreenPoint(int x, int y) const {
        POINT point{x, y};
        ClientToScreen(window, &point);
        return point;
    }
    // Sends a mouse message as the platform would with the cursor at (x, y) of the client area:
    // the cursor really moves, since the host's hit test reads it.
    LRESULT Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        MoveCursor(ScreenPoint(x, y));
        return SendMessageW(window, message, keys, MAKELPARAM(x, y));
    }
    // Under Wine the cursor position is shared through the Wine server, and a window that another
    // test program maps under the pointer reports where the pointer was when X saw it, which may
    // be before our move: the move is repeated until the position reads back.
    static void MoveCursor(POINT point) {
        message_pump::PumpUntil(
            [point] {
                POINT now{};
                if (GetCursorPos(&now) && now.x == point.x && now.y == point.y) return true;
                SetCursorPos(point.x, point.y);
                return false;
            },
            5000);
    }

    // First, so that the window exists for the host and outlives the buttons made in it.
    RoutingParent parent;
    HWND window = nullptr;
    ButtonHost host;
    int menusShown = 0;
    // Whether the host claimed the last message of each kind.
    std::map<UINT, int32_t> handled;
};

inline uint32_t PixelOf(const XButton& button, int x, int y) {
    return PixelAt(button.WorkImage().Context(), x, y);
}

}  // namespace button_fixture
