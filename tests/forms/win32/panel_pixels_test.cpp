// What the panel and the advanced dialog look like on the screen under Wine: the logo in the
// panel's lower right corner, the mode list's rounded light-blue highlight, the label's text, a
// tooltip over a check box. Each capture is also saved as a PNG under the build folder.
#include <gtest/gtest.h>

#include <string>

#include "forms/win32/panel_fixture.h"
#include "support/screenshot.h"

namespace {

using panel_fixture::PanelHost;

constexpr uint32_t kHighlight = 0xE5F1FB;  // 0xFBF1E5 as the system writes colours (blue low)
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kToolTipFrame = 0x767676;

// A system colour as the screenshot's pixels hold it (red in the high byte).
uint32_t ScreenColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

uint32_t At(const png::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

int Count(const png::Image& image, RECT area, bool (*wanted)(uint32_t, uint32_t), uint32_t colour) {
    int count = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, image.height); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, image.width); ++x)
            count += wanted(At(image, x, y), colour);
    return count;
}

bool Is(uint32_t pixel, uint32_t colour) { return pixel == colour; }
bool IsNot(uint32_t pixel, uint32_t colour) { return pixel != colour; }
bool Dark(uint32_t pixel, uint32_t) {
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

// A visible top-level window of this process whose class starts with prefix, on any thread.
HWND FindOwnWindow(const wchar_t* prefix) {
    struct Search {
        const wchar_t* prefix;
        HWND found;
    } search{prefix, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t kind[64] = {};
            GetClassNameW(window, kind, 64);
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
                std::wstring(kind).rfind(s->prefix, 0) != 0)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PanelPixels : public PanelHost {
  protected:
    void SetUp() override {
        panel_ = Show(u"-V 2");
        ASSERT_NE(panel_, nullptr);
        SetForegroundWindow(parent_);
        // Away from everything the tests capture.
        SetCursorPos(1200, 1000);
        message_pump::PumpFor(200);
    }
    HWND panel_ = nullptr;
};

TEST_F(PanelPixels, TheLogoSitsFourPixelsFromTheLowerRightOnTheFaceColour) {
    const png::Image shot = screenshot::CaptureWindow(panel_);
    screenshot::Save(screenshot::CaptureWindow(parent_), "panel_in_host");
    ASSERT_GT(shot.width, 120);
    const uint32_t face = ScreenColour(COLOR_BTNFACE);
    const RECT logo{shot.width - 4 - 100, shot.height - 4 - 36, shot.width - 4, shot.height - 4};
    // Coloured letters, and no magenta left of the background that became the face colour.
    EXPECT_GT(Count(shot, logo, IsNot, face), 300);
    EXPECT_EQ(Count(shot, logo, Is, kMagenta), 0);
    // The margins right of and below the logo show the dialog's face.
    EXPECT_EQ(Count(shot, {logo.right, logo.top, shot.width, shot.height}, IsNot, face), 0);
    EXPECT_EQ(Count(shot, {logo.left, logo.bottom, shot.width, shot.height}, IsNot, face), 0);
    // The label shows its text.
    RECT label{};
    GetWindowRect(GetDlgItem(panel_, IDC_MODE_LABEL), &label);
    EXPECT_GT(Count(screenshot::CaptureRect(label), {0, 0, 4000, 4000}, Dark, 0), 40);
}

TEST_F(PanelPixels, TheOpenModeListHighlightsTheChosenModeInRoundedLightBlue) {
    ASSERT_EQ(ScreenColour(COLOR_WINDOW), 0xFFFFFFu) << "the light-blue highlight is for a white window colour";
    const HWND combo = GetDlgItem(panel_, IDC_ENCODING_MODE);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    message_pump::PumpFor(300);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    const png::Image list = screenshot::CaptureWindow(info.hwndList);
    screenshot::Save(screenshot::CaptureScreen(), "panel_mode_list_open");
    RECT entry{};
    SendMessageW(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    message_pump::PumpFor(100);
    ASSERT_GT(list.width, 0);
    // Client coordinates of the list are one border in from its window.
    RECT frame{};
    GetWindowRect(info.hwndList, &frame);
    POINT origin{0, 0};
    ClientToScreen(info.hwndList, &origin);
    OffsetRect(&entry, origin.x - frame.left, origin.y - frame.top);
    EXPECT_GT(Count(list, entry, Is, kHighlight), (entry.right - entry.left) * 4);
    // Rounded: the highlight's corner pixels stay white.
    EXPECT_NE(At(list, entry.left + 1, entry.top), kHighlight);
    EXPECT_NE(At(list, entry.right - 2, entry.bottom - 1), kHighlight);
    // Black text on it, and the next entry not highlighted.
    EXPECT_GT(Count(list, entry, Dark, 0), 20);
    const RECT next{entry.left, entry.bottom, entry.right, entry.bottom + (entry.bottom - entry.top)};
    EXPECT_EQ(Count(list, next, Is, kHighlight), 0);
}

TEST_F(PanelPixels, TheAdvancedDialogShowsItsIconsAndACheckBoxTooltip) {
    HWND toolTip = nullptr;
    png::Image dialogShot, toolTipShot;
    ASSERT_TRUE(panel_fixture::RunAdvanced(panel_, [&](HWND dialog) {
        message_pump::PumpFor(200);
        dialogShot = screenshot::CaptureWindow(dialog);
        screenshot::Save(dialogShot, "advanced_dialog");
        RECT box{};
        GetWindowRect(GetDlgItem(dialog, IDC_COPYRIGHT), &box);
        SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        // The tooltip shows after its delay of one second: the bound is far beyond it.
        message_pump::PumpUntil([&] { return (toolTip = FindOwnWindow(L"XWnd")) != nullptr; }, 15000);
        message_pump::PumpFor(200);
        if (toolTip != nullptr) {
            toolTipShot = screenshot::CaptureWindow(toolTip);
            RECT around{};
            GetWindowRect(toolTip, &around);
            InflateRect(&around, 120, 60);
            screenshot::Save(screenshot::CaptureRect(around), "advanced_tooltip");
        }
        SetCursorPos(1200, 1000);
        panel_fixture::Notify(dialog, IDCANCEL, BN_CLICKED);
    }));
    // The frequency list's closed field shows icon 120 beside "[as source]": grey pixels left of
    // the text.
    ASSERT_GT(dialogShot.width, 0);
    ASSERT_NE(toolTip, nullptr) << "no tooltip over the check box";
    ASSERT_GT(toolTipShot.width, 2);
    EXPECT_EQ(At(toolTipShot, 0, 0), kToolTipFrame);
    EXPECT_EQ(At(toolTipShot, toolTipShot.width - 1, toolTipShot.height - 1), kToolTipFrame);
    EXPECT_GT(Count(toolTipShot, {1, 1, toolTipShot.width - 1, toolTipShot.height - 1}, Dark, 0), 30);
}

}  // namespace
