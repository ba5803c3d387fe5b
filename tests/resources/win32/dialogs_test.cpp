// The settings panel (101) and the advanced dialog (113) as the DLL stores them and as the dialog
// manager lays them out: at 96 DPI, and at 144 DPI laid out in-process from a font 1.5 times as
// large, which is what the dialog manager does there, so the shared prefix's DPI stays as it is.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/win32/dialog_template.h"
#include "resources/win32/dialog_window.h"
#include "support/screenshot.h"

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// ---------------------------------------------------------------- the templates

struct DialogCase {
    int id;
    short cx, cy;
    const wchar_t* caption;
    DWORD required;   // styles that must be set
    DWORD forbidden;  // styles that must not
};

const DialogCase kDialogs[] = {
    {IDD_SETTINGS_PANEL, 300, 79, L"", WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT,
     WS_CAPTION | WS_POPUP | WS_SYSMENU},
    {IDD_ADVANCED, 371, 148, L"mp3 (Lame) : Advanced",
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, WS_CHILD | DS_CONTROL},
};

TEST(DialogTemplates, SizeCaptionFontAndStyle) {
    for (const DialogCase& expected : kDialogs) {
        SCOPED_TRACE(expected.id);
        const DialogTemplate dialog = LoadDialogTemplate(PluginModule(), expected.id);
        EXPECT_EQ(dialog.cx, expected.cx);
        EXPECT_EQ(dialog.cy, expected.cy);
        EXPECT_EQ(Narrow(dialog.caption), Narrow(expected.caption));
        EXPECT_EQ(Narrow(dialog.typeface), "MS Shell Dlg");
        EXPECT_EQ(dialog.pointSize, 8);
        EXPECT_FALSE(dialog.italic);
        EXPECT_EQ(dialog.style & expected.required, expected.required);
        EXPECT_EQ(dialog.style & expected.forbidden, 0u);
    }
}

constexpr DWORD kCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
constexpr DWORD kComboMask = 0x3 | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS |
                             CBS_SORT | WS_VSCROLL;

struct ControlCase {
    int dialog;
    int id;
    const wchar_t* className;
    const wchar_t* text;  // for controls without identifier also what tells them apart
    DWORD mask;           // WS_VISIBLE and WS_TABSTOP are always checked besides
    DWORD value;
    bool tabStop;
};

const ControlCase kControls[] = {
    {IDD_SETTINGS_PANEL, IDC_UNNAMED_TEXT, L"Static", L"Mode", SS_TYPEMASK, SS_LEFT, false},
    {IDD_SETTINGS_PANEL, IDC_ENCODING_MODE, L"ComboBox", L"", kComboMask, kCombo, true},
    {IDD_SETTINGS_PANEL, IDC_ADVANCED, L"Button", L"Advanced", BS_TYPEMASK, BS_PUSHBUTTON, true},
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"Static", L"Quality:", SS_TYPEMASK, SS_LEFTNOWORDWRAP, false},
    {IDD_SETTINGS_PANEL, IDC_MODE_SLIDER, L"msctls_trackbar32", L"", TBS_VERT | TBS_AUTOTICKS,
     TBS_HORZ | TBS_AUTOTICKS, true},
    {IDD_SETTINGS_PANEL, IDC_LOW_QUALITY_END, L"Static", L"low quality (smaller file)", SS_TYPEMASK,
     SS_LEFT, false},
    {IDD_SETTINGS_PANEL, IDC_HIGH_QUALITY_END, L"Static", L"high quality (larger file)", SS_TYPEMASK,
     SS_RIGHT, false},

    {IDD_ADVANCED, IDC_UNNAMED_TEXT, L"Static", L"Frequency", SS_TYPEMASK, SS_LEFT, false},
    {IDD_ADVANCED, IDC_FREQUENCY, L"ComboBox", L"", kComboMask, kCombo, true},
    {IDD_ADVANCED, IDC_UNNAMED_TEXT, L"Static", L"Channels", SS_TYPEMASK, SS_LEFT, false},
    {IDD_ADVANCED, IDC_CHANNELS, L"ComboBox", L"", kComboMask, kCombo, true},
    {IDD_ADVANCED, IDC_UNNAMED_TEXT, L"Static", L"Quality", SS_TYPEMASK, SS_LEFT, false},
    {IDD_ADVANCED, IDC_QUALITY, L"ComboBox", L"", kComboMask, kCombo, true},
    {IDD_ADVANCED, IDC_COPYRIGHT, L"Button", L"Copyright", BS_TYPEMASK, BS_AUTOCHECKBOX, true},
    {IDD_ADVANCED, IDC_ORIGINAL, L"Button", L"Original", BS_TYPEMASK, BS_AUTOCHECKBOX, true},
    {IDD_ADVANCED, IDC_CRC, L"Button", L"CRC Error Protection", BS_TYPEMASK, BS_AUTOCHECKBOX, true},
    {IDD_ADVANCED, IDC_FORCE_ISO, L"Button", L"Force ISO Compatibility", BS_TYPEMASK,
     BS_AUTOCHECKBOX, true},
    {IDD_ADVANCED, IDC_UNNAMED_TEXT, L"Static", L"Additional CLI", SS_TYPEMASK, SS_LEFT, false},
    {IDD_ADVANCED, IDC_EXTRA_OPTIONS, L"Edit", L"", ES_AUTOHSCROLL | ES_MULTILINE | ES_READONLY,
     ES_AUTOHSCROLL, true},
    {IDD_ADVANCED, IDC_PREVIEW, L"Static", L"Final Lame CLI:", SS_TYPEMASK, SS_LEFT, false},
    {IDD_ADVANCED, IDC_ADVANCED_OK, L"Button", L"OK", BS_TYPEMASK, BS_DEFPUSHBUTTON, true},
    {IDD_ADVANCED, IDC_ADVANCED_CANCEL, L"Button", L"Cancel", BS_TYPEMASK, BS_PUSHBUTTON, true},
};

// The system's own values, which the forms and the dialog manager use for Enter and Escape.
static_assert(IDC_ADVANCED_OK == IDOK && IDC_ADVANCED_CANCEL == IDCANCEL);

TEST(DialogTemplates, EveryControlWithItsIdentifierClassTextAndStyles) {
    for (const DialogCase& dialogCase : kDialogs) {
        const DialogTemplate dialog = LoadDialogTemplate(PluginModule(), dialogCase.id);
        std::vector<const ControlCase*> expected;
        for (const ControlCase& control : kControls)
            if (control.dialog == dialogCase.id) expected.push_back(&control);
        ASSERT_EQ(dialog.controls.size(), expected.size()) << "dialog " << dialogCase.id;
        for (const ControlCase* want : expected) {
            SCOPED_TRACE(Narrow(want->text) + " " + std::to_string(want->id));
            const auto found = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                            [&](const ControlTemplate& c) {
                                                return c.id == want->id &&
                                                       (want->id != IDC_UNNAMED_TEXT || c.text == want->text);
                                            });
            ASSERT_NE(found, dialog.controls.end());
            EXPECT_EQ(_wcsicmp(found->className.c_str(), want->className), 0) << Narrow(found->className);
            EXPECT_EQ(Narrow(found->text), Narrow(want->text));
            EXPECT_EQ(found->style & want->mask, want->value);
            EXPECT_TRUE(found->style & WS_VISIBLE);
            EXPECT_EQ((found->style & WS_TABSTOP) != 0, want->tabStop);
        }
    }
}

// ---------------------------------------------------------------- the windows

struct LayoutCase {
    int id;
    double scale;
};

void PrintTo(const LayoutCase& layout, std::ostream* out) {
    *out << "dialog " << layout.id << " at " << layout.scale * 96 << " DPI";
}

std::string LayoutName(const testing::TestParamInfo<LayoutCase>& info) {
    return "Dialog" + std::to_string(info.param.id) + "At" +
           std::to_string(static_cast<int>(info.param.scale * 96)) + "Dpi";
}

class DialogLayout : public testing::TestWithParam<LayoutCase> {
  protected:
    DialogWindow dialog_{GetParam().id, GetParam().scale};

    // The panel's areas that no control may take: the help button made at run time at x = 284
    // dialog units, ScaleForDpi(24) square, anywhere from the top to the first row's margin;
    // and the logo, 100 x 36 pixels at any DPI, 4 pixels from the right and bottom edges.
    std::vector<std::pair<const char*, RECT>> Reserved() const {
        if (GetParam().id != IDD_SETTINGS_PANEL) return {};
        const RECT client = dialog_.Client();
        RECT help = dialog_.Pixels(284, 0, 284, 7);
        help.right = help.left + dialog_.Scaled(24);
        help.bottom += dialog_.Scaled(24);
        const RECT logo = {client.right - 104, client.bottom - 40, client.right - 4, client.bottom - 4};
        return {{"help button", help}, {"logo", logo}};
    }
};

TEST_P(DialogLayout, ControlsLieInsideTheDialogAndApart) {
    const RECT client = dialog_.Client();
    const std::vector<ControlWindow> controls = dialog_.Controls();
    ASSERT_FALSE(controls.empty());
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlWindow& a = controls[i];
        EXPECT_TRUE(Contains(client, a.rect)) << Narrow(a.text) << " " << a.id << " leaves the dialog";
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Intersect(a.rect, controls[j].rect))
                << Narrow(a.text) << " " << a.id << " overlaps " << Narrow(controls[j].text) << " "
                << controls[j].id;
        for (const auto& [name, area] : Reserved())
            EXPECT_FALSE(Intersect(a.rect, area)) << Narrow(a.text) << " " << a.id << " takes the " << name;
    }
    for (const auto& [name, area] : Reserved()) EXPECT_TRUE(Contains(client, area)) << name;
}

// A static text, a button's caption or a check box's label that is wider or taller than its
// control is cut off on the screen.
TEST_P(DialogLayout, TextsFitTheirControls) {
    for (const ControlWindow& control : dialog_.Controls()) {
        if (control.text.empty()) continue;
        SCOPED_TRACE(Narrow(control.text));
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control.window, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        UINT format = DT_SINGLELINE;
        int room = control.rect.right - control.rect.left;
        const DWORD type = control.style & BS_TYPEMASK;
        if (_wcsicmp(control.className.c_str(), L"Static") == 0) {
            format |= DT_EXPANDTABS | ((control.style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
            room -= dialog_.Scaled(13 + 4);  // the box and the gap before the label
        } else {
            room -= 2 * dialog_.Scaled(4);  // a push button's border and focus rectangle
        }
        const SIZE text = DialogWindow::Measure(font, control.text, format);
        EXPECT_LE(text.cx, room);
        EXPECT_LE(text.cy, control.rect.bottom - control.rect.top);
    }
}

// The longest texts the program puts into the panel's label and the lists' entries, which the
// template cannot show: the label's columns are tab-separated, a doubled ampersand shows as one.
struct ShownText {
    int dialog;
    int id;
    const wchar_t* text;
};

const ShownText kLongestTexts[] = {
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"24 kbps CBR\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]"},
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"144 kbps ABR\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]"},
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"640 kbps freeformat   [check player compatibility]"},
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"Quality -V 4.5\t[estimated 145kbps]"},
    {IDD_SETTINGS_PANEL, IDC_MODE_LABEL, L"Quality -V 2\t[estimated 190kbps]\t\"standard\""},
    {IDD_SETTINGS_PANEL, IDC_ENCODING_MODE, L"Variable Bit Rate (VBR)"},
    {IDD_SETTINGS_PANEL, IDC_ENCODING_MODE, L"Constant Bit Rate (CBR)"},
    {IDD_ADVANCED, IDC_FREQUENCY, L"44,100 Hz  (CD)"},
    {IDD_ADVANCED, IDC_FREQUENCY, L"48,000 Hz  (DAT)"},
    {IDD_ADVANCED, IDC_FREQUENCY, L"[as source]"},
    {IDD_ADVANCED, IDC_CHANNELS, L"2  'forced joint stereo'  (CD)"},
    {IDD_ADVANCED, IDC_CHANNELS, L"2  'stereo [auto]'  (CD)"},
    {IDD_ADVANCED, IDC_QUALITY, L"-q 0 (slowest, high quality)"},
    {IDD_ADVANCED, IDC_QUALITY, L"-q 9 (fastest, low quality)"},
};

TEST_P(DialogLayout, LongestLabelsAndEntriesFit) {
    for (const ShownText& shown : kLongestTexts) {
        if (shown.dialog != GetParam().id) continue;
        SCOPED_TRACE(Narrow(shown.text));
        HWND control = GetDlgItem(dialog_.Window(), shown.id);
        ASSERT_NE(control, nullptr);
        if (DialogWindow::IsCombo(control)) {
            // Entries are drawn from x = the entry height, in the toolkit's font.
            COMBOBOXINFO info = {};
            info.cbSize = sizeof info;
            ASSERT_TRUE(GetComboBoxInfo(control, &info));
            const SIZE text = DialogWindow::Measure(dialog_.EntryFont(), shown.text, DT_SINGLELINE | DT_NOPREFIX);
            EXPECT_LE(dialog_.Scaled(kFieldHeight) + text.cx, info.rcItem.right - info.rcItem.left);
        } else {
            const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            const SIZE text = DialogWindow::Measure(font, shown.text, DT_SINGLELINE | DT_EXPANDTABS);
            RECT client;
            GetClientRect(control, &client);
            EXPECT_LE(text.cx, client.right);
        }
    }
}

// Where a text stands for a control: beside it on the left, level with it; above it; or below
// one of its ends.
enum class Place { Beside, Above, BelowLeftEnd, BelowRightEnd };

struct LabelCase {
    int dialog;
    const wchar_t* label;  // the text of a control without identifier, or
    int labelId;           // the identifier of one with
    int control;
    Place place;
};

const LabelCase kLabels[] = {
    {IDD_SETTINGS_PANEL, L"Mode", IDC_UNNAMED_TEXT, IDC_ENCODING_MODE, Place::Beside},
    {IDD_SETTINGS_PANEL, nullptr, IDC_MODE_LABEL, IDC_MODE_SLIDER, Place::Above},
    {IDD_SETTINGS_PANEL, nullptr, IDC_LOW_QUALITY_END, IDC_MODE_SLIDER, Place::BelowLeftEnd},
    {IDD_SETTINGS_PANEL, nullptr, IDC_HIGH_QUALITY_END, IDC_MODE_SLIDER, Place::BelowRightEnd},
    {IDD_ADVANCED, L"Frequency", IDC_UNNAMED_TEXT, IDC_FREQUENCY, Place::Beside},
    {IDD_ADVANCED, L"Channels", IDC_UNNAMED_TEXT, IDC_CHANNELS, Place::Beside},
    {IDD_ADVANCED, L"Quality", IDC_UNNAMED_TEXT, IDC_QUALITY, Place::Beside},
    {IDD_ADVANCED, L"Additional CLI", IDC_UNNAMED_TEXT, IDC_EXTRA_OPTIONS, Place::Beside},
};

TEST_P(DialogLayout, LabelsStandByTheirControls) {
    const std::vector<ControlWindow> controls = dialog_.Controls();
    const int close = dialog_.Pixels(0, 0, 10, 10).right;  // 10 dialog units
    for (const LabelCase& label : kLabels) {
        if (label.dialog != GetParam().id) continue;
        const auto text = std::find_if(controls.begin(), controls.end(), [&](const ControlWindow& c) {
            return label.label != nullptr ? c.text == label.label : c.id == label.labelId;
        });
        const auto control = std::find_if(controls.begin(), controls.end(),
                                          [&](const ControlWindow& c) { return c.id == label.control; });
        ASSERT_NE(text, controls.end());
        ASSERT_NE(control, controls.end());
        SCOPED_TRACE(Narrow(text->text));
        const RECT& t = text->rect;
        const RECT& c = control->rect;
        const int middle = (t.top + t.bottom) / 2;
        switch (label.place) {
            case Place::Beside:
                EXPECT_LE(t.right, c.left);
                EXPECT_LE(c.left - t.right, close);
                EXPECT_TRUE(middle > c.top && middle < c.bottom) << "not level with its control";
                // Just before its control, so that the keyboard and a screen reader pair them.
                EXPECT_EQ(control - text, 1);
                break;
            case Place::Above:
                EXPECT_LE(t.bottom, c.top);
                EXPECT_LE(c.top - t.bottom, close);
                EXPECT_LT(std::abs(t.left - c.left), close);
                break;
            case Place::BelowLeftEnd:
            case Place::BelowRightEnd:
                EXPECT_GE(t.top, c.bottom);
                EXPECT_LE(t.top - c.bottom, close);
                if (label.place == Place::BelowLeftEnd) {
                    EXPECT_LT(std::abs(t.left - c.left), close);
                } else {
                    EXPECT_LT(std::abs(t.right - c.right), close);
                }
                break;
        }
    }
}

// What the dialog draws, saved for a person to look at; each text control must show dark
// pixels of its text, which catches a missing font or a control painted over.
TEST_P(DialogLayout, CaptureShowsEveryText) {
    const int id = GetParam().id;
    if (id == IDD_SETTINGS_PANEL) {
        dialog_.Fill(IDC_ENCODING_MODE, {L"Variable Bit Rate (VBR)"});
        SetDlgItemTextW(dialog_.Window(), IDC_MODE_LABEL, L"Quality -V 4\t[estimated 160kbps]\t\"medium\"");
        dialog_.ShowPanelArt();
    } else {
        dialog_.Fill(IDC_FREQUENCY, {L"44.1 kHz  (CD)"});
        dialog_.Fill(IDC_CHANNELS, {L"2  'forced joint stereo'  (CD)"});
        dialog_.Fill(IDC_QUALITY, {L"-q 3 (default)"});
        SetDlgItemTextW(dialog_.Window(), IDC_EXTRA_OPTIONS, L"--lowpass 17");
    }
    DialogWindow::Pump();
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = dialog_.Capture(width, height);
    png::Image image{width, height, {}};
    for (size_t at = 0; at + 3 < rgba.size(); at += 4)
        image.pixels.push_back(uint32_t{rgba[at]} << 16 | uint32_t{rgba[at + 1]} << 8 | rgba[at + 2]);
    const std::string name = "dialog_" + std::to_string(id) + "_" +
                             std::to_string(static_cast<int>(GetParam().scale * 96)) + "dpi";
    ASSERT_FALSE(screenshot::Save(image, name).empty());

    for (const ControlWindow& control : dialog_.Controls()) {
        if (control.text.empty() && !DialogWindow::IsCombo(control.window)) continue;
        SCOPED_TRACE(Narrow(control.text) + " " + std::to_string(control.id));
        int dark = 0;
        for (int y = control.rect.top; y < control.rect.bottom; ++y)
            for (int x = control.rect.left; x < control.rect.right; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                if (p[0] + p[1] + p[2] < 3 * 96) ++dark;
            }
        EXPECT_GT(dark, 10) << "no text drawn";
    }
    // Nothing covers the logo or the help icon: they show in their colours.
    for (const auto& [name, area] : Reserved()) {
        int coloured = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
            }
        EXPECT_GT(coloured, 10) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(AtTwoDpis, DialogLayout,
                         testing::Values(LayoutCase{IDD_SETTINGS_PANEL, 1.0}, LayoutCase{IDD_SETTINGS_PANEL, 1.5},
                                         LayoutCase{IDD_ADVANCED, 1.0}, LayoutCase{IDD_ADVANCED, 1.5}),
                         LayoutName);

// Tab and Shift+Tab follow the controls' order of creation: it must be the order of reading,
// the advanced dialog's left column before its right one.
TEST(DialogKeyboard, TabStopsInReadingOrder) {
    const struct {
        int dialog;
        std::vector<int> order;
    } cases[] = {
        {IDD_SETTINGS_PANEL, {IDC_ENCODING_MODE, IDC_ADVANCED, IDC_MODE_SLIDER}},
        {IDD_ADVANCED,
         {IDC_FREQUENCY, IDC_CHANNELS, IDC_QUALITY, IDC_COPYRIGHT, IDC_ORIGINAL, IDC_CRC, IDC_FORCE_ISO,
          IDC_EXTRA_OPTIONS, IDC_ADVANCED_OK, IDC_ADVANCED_CANCEL}},
    };
    for (const auto& expected : cases) {
        DialogWindow dialog(expected.dialog, 1.0);
        std::vector<int> order;
        HWND first = GetNextDlgTabItem(dialog.Window(), nullptr, FALSE);
        HWND at = first;
        do {
            order.push_back(GetDlgCtrlID(at));
            at = GetNextDlgTabItem(dialog.Window(), at, FALSE);
        } while (at != nullptr && at != first && order.size() < 32);
        EXPECT_EQ(order, expected.order) << "dialog " << expected.dialog;
    }
}

}  // namespace
