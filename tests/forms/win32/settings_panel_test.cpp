// The settings panel through the DLL's real exports and its real windows under Wine: the settings
// string in, what the controls show, the settings string out; and the calls a host can get wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/win32/panel_fixture.h"
#include "support/gui_resources.h"
#include "support/kept_registry_values.h"
#include "support/screenshot.h"

namespace {

using panel_fixture::ModeControls;
using panel_fixture::PanelHost;
using panel_fixture::ReadModeControls;

class SettingsPanel : public PanelHost {};

TEST_F(SettingsPanel, TheSettingsStringSetsTheControlsAndComesBackFromThem) {
    struct Case {
        const char16_t* settings;
        ModeControls shown;
        const char16_t* written;
    } cases[] = {
        {u"", {0, 4, 10, 0, 18, u"Quality -V 4\t[estimated 160kbps]\t\"medium\""}, u"-V 4"},
        {u"-V 0", {0, 4, 18, 0, 18, u"Quality -V 0\t[estimated 240kbps]\t\"extreme\""}, u"-V 0"},
        {u"-V 2", {0, 4, 14, 0, 18, u"Quality -V 2\t[estimated 190kbps]\t\"standard\""}, u"-V 2"},
        {u"-V 2.7", {0, 4, 13, 0, 18, u"Quality -V 2.5\t[estimated 180kbps]"}, u"-V 2.5"},
        {u"-V 12", {0, 4, 10, 0, 18, u"Quality -V 4\t[estimated 160kbps]\t\"medium\""}, u"-V 4"},
        {u"-b 100", {1, 4, 13, 0, 17, u"160 kbps CBR"}, u"-b 160"},
        {u"-b 24", {1, 4, 2, 0, 17, u"24 kbps CBR\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]"}, u"-b 24"},
        {u"-b 144", {1, 4, 12, 0, 17, u"144 kbps CBR\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]"},
         u"-b 144"},
        {u"-b 192", {1, 4, 14, 0, 17, u"192 kbps CBR\t[sample rates: 32, 44.1 && 48 kHz]"}, u"-b 192"},
        {u"-b 128 --abr", {2, 4, 11, 0, 17, u"128 kbps ABR"}, u"-b 128 --abr"},
        {u"-b 500 --freeformat",
         {3, 4, 500, 320, 640, u"500 kbps freeformat   [check player compatibility]"},
         u"-b 500 --freeformat"},
        {u"-b 700 --freeformat",
         {3, 4, 384, 320, 640, u"384 kbps freeformat   [check player compatibility]"},
         u"-b 384 --freeformat"},
        // The host allows constant bit rates only: one entry, and the string no longer says so.
        {u"--cbr_only", {0, 1, 13, 0, 17, u"160 kbps CBR"}, u"-b 160"},
        {u"--cbr_only -b 320 --abr", {0, 1, 17, 0, 17, u"320 kbps CBR\t[sample rates: 32, 44.1 && 48 kHz]"},
         u"-b 320"},
        // The advanced options pass through the panel untouched by its controls.
        {u"-b 320 -freq=\"48000\" -channels=\"joint stereo\"",
         {1, 4, 17, 0, 17, u"320 kbps CBR\t[sample rates: 32, 44.1 && 48 kHz]"},
         u"-b 320 -freq=\"48000\" -channels=\"joint stereo\""},
        {u"-V 4 -original_bit=\"0\" -copyright_bit=\"0\" -channels=\"quad\"",
         {0, 4, 10, 0, 18, u"Quality -V 4\t[estimated 160kbps]\t\"medium\""}, u"-V 4 -original_bit=\"0\""},
        {u"-V 4 -q 7 --extracli=\"--tt {_lameqt_}a b{_lameqt_}\"",
         {0, 4, 10, 0, 18, u"Quality -V 4\t[estimated 160kbps]\t\"medium\""},
         u"-V 4 -q 7 --extracli=\"--tt {_lameqt_}a b{_lameqt_}\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings, c.settings + std::char_traits<char16_t>::length(c.settings)));
        const HWND panel = Show(c.settings);
        ASSERT_NE(panel, nullptr);
        const ModeControls shown = ReadModeControls(panel);
        EXPECT_EQ(shown.selection, c.shown.selection);
        EXPECT_EQ(shown.entries, c.shown.entries);
        EXPECT_EQ(shown.position, c.shown.position);
        EXPECT_EQ(shown.minimum, c.shown.minimum);
        EXPECT_EQ(shown.maximum, c.shown.maximum);
        EXPECT_EQ(shown.label, c.shown.label);
        EXPECT_EQ(Remove(), std::u16string(c.written));
        EXPECT_FALSE(IsWindow(panel));
    }
}

// What the user does on the panel: another mode puts the slider on that mode's default, a
// scroll notification from the slider rewrites the label.
TEST_F(SettingsPanel, ChoosingAModeAndMovingTheSliderChangeTheString) {
    const HWND panel = Show(u"-V 0");
    ASSERT_NE(panel, nullptr);
    const HWND list = GetDlgItem(panel, IDC_ENCODING_MODE);
    const HWND slider = GetDlgItem(panel, IDC_MODE_SLIDER);
    struct Step {
        int mode;        // -1: leave the list
        int sliderMove;  // added to the position, then a scroll notification
        const char16_t* label;
        const char16_t* written;
    } steps[] = {
        {1, 0, u"160 kbps CBR", u"-b 160"},
        {-1, 3, u"256 kbps CBR\t[sample rates: 32, 44.1 && 48 kHz]", u"-b 256"},
        {0, 0, u"Quality -V 4\t[estimated 160kbps]\t\"medium\"", u"-V 4"},
        {-1, -1, u"Quality -V 4.5\t[estimated 145kbps]", u"-V 4.5"},
        {3, 0, u"384 kbps freeformat   [check player compatibility]", u"-b 384 --freeformat"},
        {2, 1, u"192 kbps ABR\t[sample rates: 32, 44.1 && 48 kHz]", u"-b 192 --abr"},
        {-1, 30, u"320 kbps ABR\t[sample rates: 32, 44.1 && 48 kHz]", u"-b 320 --abr"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step writing " << (&step - steps));
        if (step.mode >= 0) {
            SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(step.mode), 0);
            panel_fixture::Notify(panel, IDC_ENCODING_MODE, CBN_SELCHANGE);
        }
        if (step.sliderMove != 0) {
            const LRESULT at = SendMessageW(slider, TBM_GETPOS, 0, 0);
            SendMessageW(slider, TBM_SETPOS, TRUE, at + step.sliderMove);
            SendMessageW(panel, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(slider));
        }
        EXPECT_EQ(ReadModeControls(panel).label, std::u16string(step.label));
        EXPECT_EQ(Remove(-123), std::u16string(step.written));
        EXPECT_TRUE(IsWindow(panel));
    }
}

TEST_F(SettingsPanel, KeepOpenModeLeavesThePanelAndTheNextCallClosesItWithTheSameText) {
    const HWND panel = Show(u"-b 320 -freq=\"48000\"");
    ASSERT_NE(panel, nullptr);
    const char16_t* first = plugin_.RemoveConfigBit(encoder_, -123);
    const std::u16string kept(first);
    EXPECT_EQ(kept, u"-b 320 -freq=\"48000\"");
    EXPECT_TRUE(IsWindowVisible(panel));
    // The text stays where it was while other answers come and go.
    EncValueRecord value{};
    ASSERT_EQ(plugin_.Get(encoder_, u"Extension", &value), 1);
    EXPECT_EQ(std::u16string(first), kept);
    EXPECT_EQ(Remove(0), kept);
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(SettingsPanel, TheSettingsStringMovesThePanelInsideItsParent) {
    const uint64_t window = plugin_.ShowConfigBit(encoder_, reinterpret_cast<uint64_t>(parent_), 31, 17, u"");
    ASSERT_NE(window, 0u);
    const HWND panel = reinterpret_cast<HWND>(window);
    RECT inParent{};
    GetWindowRect(panel, &inParent);
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&inParent), 2);
    EXPECT_EQ(inParent.left, 31);
    EXPECT_EQ(inParent.top, 17);
    EXPECT_EQ(GetParent(panel), parent_);
    EXPECT_TRUE(IsWindowVisible(panel));
}

// Whatever a host hands over, the panel opens, and what comes back reads into the same panel
// again: a settings string the plug-in itself can use.
TEST_F(SettingsPanel, BadSettingsStringsStillGiveAStringThatReadsBackTheSame) {
    std::u16string unknownPairs;
    for (int i = 0; i < 2000; ++i) unknownPairs += u" -zz" + std::u16string(1, u'a' + i % 26) + u" 1";
    std::u16string huge = u"-b 128 --extracli=\"" + std::u16string(200000, u'x') + u"\"";
    const std::u16string cases[] = {
        u"",
        u"-b 320 --extracli=\"--tt unterminated",
        u"\"\"\"\"\"",
        u"-V -b -q -freq -channels",
        u"-b 99999 -V 99 -q 77 -freq=\"-5\" -channels=\"x\" -crc=\"yes\"",
        u"-b -2147483648 --freeformat -q -2147483648 -freq=\"2147483647\"",
        u"-V 1e308 -q 1e9",
        unknownPairs,
        huge,
    };
    for (const std::u16string& settings : cases) {
        SCOPED_TRACE(settings.size() > 80 ? "(long)" : std::string(settings.begin(), settings.end()));
        const std::u16string written = RoundTrip(settings.c_str());
        ASSERT_NE(written, u"(no panel)");
        EXPECT_EQ(RoundTrip(written.c_str()), written);
        EXPECT_LE(written.size(), 2000u);
    }
    // No string at all reads as an empty one.
    EXPECT_EQ(RoundTrip(nullptr), u"-V 4");
}

TEST_F(SettingsPanel, ExtraOptionsKeepTheirFirst999Characters) {
    for (const size_t length : {999u, 1000u, 5000u}) {
        SCOPED_TRACE(length);
        const std::u16string extra(length, u'e');
        const std::u16string written = RoundTrip((u"-V 4 --extracli=\"" + extra + u"\"").c_str());
        EXPECT_EQ(written, u"-V 4 --extracli=\"" + std::u16string(999, u'e') + u"\"");
    }
}

TEST_F(SettingsPanel, AParentThatIsNoneOrGoneGivesNoPanel) {
    const uint64_t none = plugin_.ShowConfigBit(encoder_, 0, 8, 8, u"-b 320");
    EXPECT_EQ(none, 0u);
    const HWND gone = CreateWindowExW(0, L"STATIC", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(plugin_.ShowConfigBit(encoder_, reinterpret_cast<uint64_t>(gone), 8, 8, u"-b 320"), 0u);
    // No panel ever opened: the text is empty, which reads as the defaults.
    EXPECT_EQ(Remove(), u"");
    // The encoder is still good for a panel afterwards.
    EXPECT_EQ(RoundTrip(u"-b 256"), u"-b 256");
}

TEST_F(SettingsPanel, RemovingWithoutAPanelGivesWhatTheLastPanelShowed) {
    EXPECT_EQ(Remove(), u"");
    EXPECT_EQ(Remove(-123), u"");
    EXPECT_EQ(RoundTrip(u"-b 192 --abr"), u"-b 192 --abr");
    EXPECT_EQ(Remove(), u"-b 192 --abr");  // twice
    EXPECT_EQ(Remove(-123), u"-b 192 --abr");
    // The host takes its own window down first, and the panel with it.
    ASSERT_NE(Show(u"-b 64 -q 2"), nullptr);
    DestroyWindow(parent_);
    EXPECT_EQ(Remove(), u"-b 64 -q 2");
}

TEST_F(SettingsPanel, ASecondShowReplacesTheFirstPanel) {
    const HWND first = Show(u"-b 320");
    ASSERT_NE(first, nullptr);
    const HWND second = Show(u"-V 2");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Remove(), u"-V 2");
}

TEST_F(SettingsPanel, TwoEncodersKeepTheirOwnPanels) {
    const EncCreateRecord record{0, 0, 0};
    void* other = plugin_.Create(&record);
    const HWND mine = Show(u"-b 96");
    const HWND theirs = Show(u"-V 6", other);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(Remove(0, other), u"-V 6");
    EXPECT_TRUE(IsWindow(mine));
    EXPECT_EQ(Remove(-123), u"-b 96");
    // The other encoder goes with its panel closed; this one's panel stays.
    plugin_.Destroy(other);
    EXPECT_TRUE(IsWindow(mine));
    EXPECT_EQ(Remove(), u"-b 96");
    // An encoder destroyed with its panel open takes the panel down.
    void* third = plugin_.Create(&record);
    const HWND open = Show(u"-V 1", third);
    ASSERT_NE(open, nullptr);
    plugin_.Destroy(third);
    EXPECT_FALSE(IsWindow(open));
}

std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// The help page is a document of the host's: whatever the system opens .html files with gets
// it. Here that is a command of the test's own, which writes the name it was given. Wine's
// ShellExecuteW finds associations only in HKEY_CLASSES_ROOT's machine part, not in the user's
// Software\Classes as Windows does, so the test registers it there.
TEST_F(SettingsPanel, TheHelpButtonOpensTheHostsHelpPageWithSpaceOrEnter) {
    const std::filesystem::path page = ProgramFolder() / "Help" / "Zelq" / "mp3lame.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<html>help</html>";
    const std::filesystem::path marker = ProgramFolder() / "help_opened.txt";
    KeptValues type(u"", u".html", {u""}, HKEY_CLASSES_ROOT);
    KeptValues handler(u"", u"mp3lame.helptest", {}, HKEY_CLASSES_ROOT);
    type.SetText(u"", u"mp3lame.helptest");
    KeptValues command(u"mp3lame.helptest\\shell\\open\\", u"command", {u""},
                                      HKEY_CLASSES_ROOT);
    command.SetText(u"", u"cmd.exe /c echo %1> \"" + marker.u16string() + u"\"");

    const HWND panel = Show(u"-V 2");
    ASSERT_NE(panel, nullptr);
    // The help button is the last control to take the focus: Tab from the slider reaches it.
    const HWND slider = GetDlgItem(panel, IDC_MODE_SLIDER);
    const HWND help = GetNextDlgTabItem(panel, slider, FALSE);
    ASSERT_NE(help, nullptr);
    wchar_t kind[16] = {};
    GetClassNameW(help, kind, 16);
    EXPECT_EQ(std::wstring(kind), L"Static");
    EXPECT_EQ(panel_fixture::WindowText(help), u"?");
    RECT place{};
    GetWindowRect(help, &place);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&place), 2);
    RECT units{284, 7, 0, 0};
    MapDialogRect(panel, &units);
    EXPECT_EQ(place.left, units.left);
    EXPECT_EQ(place.right - place.left, place.bottom - place.top);

    for (const WPARAM key : {WPARAM{VK_SPACE}, WPARAM{VK_RETURN}}) {
        std::filesystem::remove(marker);
        SetFocus(help);
        SendMessageW(help, WM_KEYDOWN, key, 0);
        SendMessageW(help, WM_KEYUP, key, 0);
        EXPECT_TRUE(message_pump::PumpUntil([&] { return std::filesystem::exists(marker); }, 20000)) << key;
        std::error_code ignored;
        message_pump::PumpUntil([&] { return std::filesystem::file_size(marker, ignored) > 4; }, 5000);
        std::ifstream opened(marker);
        std::string named((std::istreambuf_iterator<char>(opened)), {});
        EXPECT_NE(named.find("mp3lame.html"), std::string::npos) << named;
        EXPECT_NE(named.find("Zelq"), std::string::npos) << named;
    }
    Remove();
    std::filesystem::remove(marker);
    std::filesystem::remove_all(ProgramFolder() / "Help");
}

// The library is loaded afresh for each test, so its first panel is the process's first. A timer
// that exists can be killed, which is how the test sees its identifier.
TEST_F(SettingsPanel, EachPanelTimesItsButtonsUnderTheNextIdentifierFrom7788) {
    const HWND first = Show(u"");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(KillTimer(first, 7788));
    const HWND second = Show(u"");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(KillTimer(second, 7788));
    EXPECT_TRUE(KillTimer(second, 7789));
    Remove();
}

TEST_F(SettingsPanel, OpeningAndClosingAHundredTimesLeavesNoObjectBehind) {
    auto cycle = [&](int i) {
        ASSERT_NE(Show(i % 2 == 0 ? u"-b 320 --abr" : u"-V 3"), nullptr);
        if (i % 3 == 0) {
            ASSERT_NE(Show(u"-V 0"), nullptr);
        }
        Remove(i % 5 == 0 ? -123 : 0);
        Remove();
    };
    for (int i = 0; i < 3; ++i) cycle(i);  // what the system makes for the first panels
    message_pump::PumpFor(300);
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 100; ++i) cycle(i);
    panel_fixture::ExpectNothingKept(before, panel_fixture::SettledGuiObjects(before), "100 panels");
}

}  // namespace
