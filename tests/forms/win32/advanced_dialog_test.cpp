// The advanced dialog through the DLL's exports: opened from the panel's "Advanced" button and
// driven by messages from inside its own modal loop, as its controls would send them; what it
// shows, its preview of the LAME options, and what OK, Cancel and closing leave in the panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/win32/panel_fixture.h"
#include "support/gui_resources.h"
#include "support/kept_registry_values.h"

namespace {

using panel_fixture::ListText;
using panel_fixture::Notify;
using panel_fixture::PanelHost;
using panel_fixture::RunAdvanced;
using panel_fixture::Selection;
using panel_fixture::WindowText;

// Each test gets a fresh fixture, and with it its own parent window and encoder.
class AdvancedDialog : public PanelHost {};

// One user action on a control. entry is used by Pick alone and text by Type alone, so the tick
// steps leave both at their defaults.
struct Step {
    enum Kind { Tick, Untick, Pick, Type } kind;
    int control;
    int entry = 0;
    std::u16string text = {};
};

// Puts a control into its new state and then tells the dialog, in that order, because a handler
// that reads the control must find the new state already there.
void Apply(HWND dialog, const Step& step) {
    const HWND control = GetDlgItem(dialog, step.control);
    switch (step.kind) {
        case Step::Tick:
        case Step::Untick:
            // BM_SETCHECK changes the mark without telling the parent, so the click has to be sent
            // separately; without it the dialog would not learn of the change.
            SendMessageW(control, BM_SETCHECK, step.kind == Step::Tick ? BST_CHECKED : BST_UNCHECKED, 0);
            Notify(dialog, step.control, BN_CLICKED);
            break;
        case Step::Pick:
            // CB_SETCURSEL likewise sends no CBN_SELCHANGE of its own, unlike a choice made by the
            // user.
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(step.entry), 0);
            Notify(dialog, step.control, CBN_SELCHANGE);
            break;
        case Step::Type:
            // The edit box tells its dialog of the change itself (EN_CHANGE).
            SetWindowTextW(control, reinterpret_cast<const wchar_t*>(step.text.c_str()));
            break;
    }
}

std::u16string Preview(HWND dialog) {
    return WindowText(GetDlgItem(dialog, IDC_PREVIEW));
}

bool Holds(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

// Each row opens the panel, performs its steps in the dialog, ends it in one of three ways and
// then asks the panel for its settings. The preview is checked for the state before the end, the
// written text for what the end kept.
TEST_F(AdvancedDialog, ChangesShowInThePreviewAndOkOrClosingKeepsThem) {
    // Close is the window's close message and keeps the changes just as Ok does; only Cancel drops
    // them.
    enum class End { Ok, Cancel, Close };
    // Pick steps give list positions, not values: frequency entry 9 is 48000 and entry 2 is 11025,
    // while channel entry 4 is "forced joint stereo". In the cancel row the preview must show "
    // -c" and "-q 0" while the dialog is open, yet the written text stays "-V 2 -q 5".
    struct Case {
        const char* name;
        const char16_t* settings;
        std::vector<Step> steps;
        End end;
        std::vector<std::u16string> previewHolds;
        std::vector<std::u16string> previewLacks;
        const char16_t* written;
    } cases[] = {
        {"copyright", u"", {{Step::Tick, IDC_COPYRIGHT}}, End::Ok, {u" -c"}, {}, u"-V 4 -copyright_bit=\"1\""},
        // The preview's own format is 16-bit stereo at 44.1 kHz: a rate change shows, no -s.
        {"48 kHz", u"-b 192", {{Step::Pick, IDC_FREQUENCY, 9}}, End::Ok, {u"-b 192", u"--resample 48"}, {u" -s "},
         u"-b 192 -freq=\"48000\""},
        {"extra options with quotes", u"", {{Step::Type, IDC_EXTRA_OPTIONS, 0, u"--tt \"a b\" --ta x"}}, End::Ok,
         {u"--tt \"a b\" --ta x"}, {}, u"-V 4 --extracli=\"--tt {_lameqt_}a b{_lameqt_} --ta x\""},
        {"every option", u"-b 320",
         {{Step::Pick, IDC_QUALITY, 9}, {Step::Pick, IDC_CHANNELS, 4}, {Step::Tick, IDC_CRC},
          {Step::Tick, IDC_FORCE_ISO}, {Step::Untick, IDC_ORIGINAL}, {Step::Pick, IDC_FREQUENCY, 2}},
         End::Ok, {u"-q 9"}, {},
         u"-b 320 -q 9 -freq=\"11025\" -channels=\"forced joint stereo\" -original_bit=\"0\" -crc=\"1\" "
         u"-force_iso=\"1\""},
        {"closing keeps", u"-V 2", {{Step::Untick, IDC_ORIGINAL}}, End::Close, {}, {},
         u"-V 2 -original_bit=\"0\""},
        {"cancel forgets", u"-V 2 -q 5",
         {{Step::Tick, IDC_COPYRIGHT}, {Step::Pick, IDC_QUALITY, 0}, {Step::Type, IDC_EXTRA_OPTIONS, 0, u"-x"}},
         End::Cancel, {u" -c", u"-q 0"}, {}, u"-V 2 -q 5"},
        // The record's values that no entry shows are put right by the lists: an unknown rate
        // becomes "[as source]", a quality beyond the list its last entry.
        {"unknown rate and quality", u"-V 2 -freq=\"12345\" -q 11", {}, End::Ok, {}, {}, u"-V 2 -q 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND panel = Show(c.settings);
        ASSERT_NE(panel, nullptr);
        std::u16string opened, changed;
        // The function runs inside the dialog's modal loop, before RunAdvanced returns, so it can
        // fill these local strings by reference.
        const bool ran = RunAdvanced(panel, [&](HWND dialog) {
            opened = Preview(dialog);
            for (const Step& step : c.steps) Apply(dialog, step);
            // The preview has to be read before the dialog is ended, since its controls go away
            // with it.
            changed = Preview(dialog);
            if (c.end == End::Close) {
                SendMessageW(dialog, WM_CLOSE, 0, 0);
            } else {
                Notify(dialog, c.end == End::Ok ? IDOK : IDCANCEL, BN_CLICKED);
            }
        });
        ASSERT_TRUE(ran);
        // Searching backwards from position 0 can match only at the very start, so this checks for
        // a prefix.
        EXPECT_EQ(opened.rfind(u"Final LAME CLI: ", 0), 0u);
        for (const std::u16string& part : c.previewHolds) EXPECT_TRUE(Holds(changed, part)) << "preview lacks a part";
        for (const std::u16string& part : c.previewLacks) EXPECT_FALSE(Holds(changed, part)) << "preview has a part";
        // The panel's own text is the proof of what the dialog handed back.
        EXPECT_EQ(Remove(), std::u16string(c.written));
    }
}

// The order in which Tab moves the focus, from the first control round to it again.
std::vector<int> TabOrder(HWND dialog) {
    std::vector<int> order;
    // With no control given, the search starts from the beginning and returns the first tab stop.
    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The limit of 20 ends the walk if the order runs into a ring that does not lead back to
    // first.
    for (HWND at = first; at != nullptr && order.size() < 20;) {
        order.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
        // Compared after the step, so first is listed once and a dialog with a single tab stop
        // ends after one entry.
        if (at == first) break;
    }
    return order;
}

// Compares the full ring of tab stops in both windows, so a control that is added, moved or loses
// its tab stop fails the test.
TEST_F(AdvancedDialog, TabMovesThroughThePanelsAndTheDialogsControlsInTheirOrder) {
    const HWND panel = Show(u"");
    ASSERT_NE(panel, nullptr);
    // The control after the slider is found by its place in the tab order, and its id is then used
    // in the expected list.
    const HWND help = GetNextDlgTabItem(panel, GetDlgItem(panel, IDC_MODE_SLIDER), FALSE);
    EXPECT_EQ(TabOrder(panel), (std::vector<int>{IDC_ENCODING_MODE, IDC_ADVANCED, IDC_MODE_SLIDER,
                                                 GetDlgCtrlID(help)}));
    // Were there no tab stop after the slider, the search would wrap round to the encoding mode
    // list; this rules that out.
    EXPECT_NE(help, GetDlgItem(panel, IDC_ENCODING_MODE));
    std::vector<int> order;
    ASSERT_TRUE(RunAdvanced(panel, [&](HWND dialog) {
        order = TabOrder(dialog);
        Notify(dialog, IDCANCEL, BN_CLICKED);
    }));
    EXPECT_EQ(order, (std::vector<int>{IDC_FREQUENCY, IDC_CHANNELS, IDC_QUALITY, IDC_COPYRIGHT, IDC_ORIGINAL,
                                       IDC_CRC, IDC_FORCE_ISO, IDC_EXTRA_OPTIONS, IDOK, IDCANCEL}));
}

// A setting can matter to the panel without showing in the preview: picking mono leaves the
// preview as it was, yet the choice must still be written.
TEST_F(AdvancedDialog, MonoAddsNothingToThePreviewOfAStereoSource) {
    const HWND panel = Show(u"-V 3");
    ASSERT_NE(panel, nullptr);
    std::u16string before, after;
    ASSERT_TRUE(RunAdvanced(panel, [&](HWND dialog) {
        before = Preview(dialog);
        Apply(dialog, {Step::Pick, IDC_CHANNELS, 1});
        after = Preview(dialog);
        Notify(dialog, IDOK, BN_CLICKED);
    }));
    EXPECT_EQ(after, before);
    EXPECT_EQ(Remove(), u"-V 3 -channels=\"mono\"");
}

TEST_F(AdvancedDialog, TheControlsShowTheRecordItOpensWith) {
    // What the dialog shows, as list positions, check marks and the length of the extra options.
    // The rows below fill it by position, so the order of the fields matters.
    struct Shown {
        int frequency, channel, quality;
        bool copyright, original, crc, forceIso;
        size_t extraLength;
    };
    // Expected positions follow the lists: 8000 is frequency entry 1 and 44100 entry 8. 96000 has
    // no entry and shows as entry 0, and 5000 characters of extra options arrive cut to 999.
    struct Case {
        std::u16string settings;
        Shown shown;
    } cases[] = {
        {u"", {0, 0, 3, false, true, false, false, 0}},
        {u"-V 4 -freq=\"44100\" -channels=\"forced stereo\" -q 9 -copyright_bit=\"1\" -crc=\"1\"",
         {8, 6, 9, true, true, true, false, 0}},
        {u"-V 4 -freq=\"8000\" -channels=\"dual channels\" -q 0 -original_bit=\"0\" -force_iso=\"1\"",
         {1, 5, 0, false, false, false, true, 0}},
        {u"-V 4 -freq=\"96000\" -channels=\"stereo\" --extracli=\"" + std::u16string(5000, u'z') + u"\"",
         {0, 2, 3, false, true, false, false, 999}},
    };
    for (const Case& c : cases) {
        // Copying unit by unit into a narrow string works because the short rows are plain ASCII;
        // the long one is replaced to keep the trace readable.
        SCOPED_TRACE(c.settings.size() > 90 ? "(long)" : std::string(c.settings.begin(), c.settings.end()));
        const HWND panel = Show(c.settings.c_str());
        ASSERT_NE(panel, nullptr);
        // Stays empty unless the function below ran to this point, so a dialog that was never read
        // cannot pass as one showing zeros.
        std::optional<Shown> seen;
        LRESULT limit = 0;
        ASSERT_TRUE(RunAdvanced(panel, [&](HWND dialog) {
            auto checked = [&](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
            seen = Shown{Selection(dialog, IDC_FREQUENCY), Selection(dialog, IDC_CHANNELS),
                         Selection(dialog, IDC_QUALITY), checked(IDC_COPYRIGHT), checked(IDC_ORIGINAL),
                         checked(IDC_CRC), checked(IDC_FORCE_ISO),
                         WindowText(GetDlgItem(dialog, IDC_EXTRA_OPTIONS)).size()};
            // The edit box must refuse typing beyond the same 999 characters to which longer
            // settings are cut.
            limit = SendDlgItemMessageW(dialog, IDC_EXTRA_OPTIONS, EM_GETLIMITTEXT, 0, 0);
            Notify(dialog, IDCANCEL, BN_CLICKED);
        }));
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->frequency, c.shown.frequency);
        EXPECT_EQ(seen->channel, c.shown.channel);
        EXPECT_EQ(seen->quality, c.shown.quality);
        EXPECT_EQ(seen->copyright, c.shown.copyright);
        EXPECT_EQ(seen->original, c.shown.original);
        EXPECT_EQ(seen->crc, c.shown.crc);
        EXPECT_EQ(seen->forceIso, c.shown.forceIso);
        EXPECT_EQ(seen->extraLength, c.shown.extraLength);
        EXPECT_EQ(limit, 999);
        // The text is of no interest here; the call ends this row's use of the panel before the
        // next one is shown.
        Remove();
    }
}

// Each language's number format is read once per loaded library, so each row loads the DLL anew.
TEST(AdvancedDialogRates, TheFrequencyListFollowsTheUsersNumberFormatAndTheHostsValues) {
    // The kept keys are declared before the loop, so they last beyond each row's library and are
    // given up only when the test ends.
    KeptValues host(u"Software\\", u"Tharsley", {});
    KeptValues korvel(u"Software\\Tharsley\\Aurvanta\\", u"Korvel",
                                     {u"UnitsFreq", u"ZelqNoCDDvdDatHelper"});
    KeptValues international = KeepInternational();
    // Entry 8 is 44100 and entry 9 is 48000. In kilohertz the decimal sign shows, "44,1 kHz" for
    // German, and in hertz the thousands sign, "44.100 Hz"; noNames takes away "(CD)" and "(DAT)".
    struct Case {
        const char* name;
        const char16_t* thousand;
        const char16_t* point;
        DWORD unitsFreq;
        DWORD noNames;
        const char16_t* entry8;
        const char16_t* entry9;
    } cases[] = {
        {"English", u",", u".", 0, 0, u"44.1 kHz  (CD)", u"48 kHz  (DAT)"},
        {"German", u".", u",", 0, 0, u"44,1 kHz  (CD)", u"48 kHz  (DAT)"},
        {"English in hertz", u",", u".", 1, 0, u"44,100 Hz  (CD)", u"48,000 Hz  (DAT)"},
        {"German in hertz", u".", u",", 1, 0, u"44.100 Hz  (CD)", u"48.000 Hz  (DAT)"},
        {"German without names", u".", u",", 0, 1, u"44,1 kHz", u"48 kHz"},
        {"English in hertz without names", u",", u".", 1, 1, u"44,100 Hz", u"48,000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four values have to be in the registry before the block below loads the library,
        // which would otherwise keep the number format of an earlier moment.
        international.SetText(u"sThousand", c.thousand);
        international.SetText(u"sDecimal", c.point);
        korvel.SetDword(u"UnitsFreq", c.unitsFreq);
        korvel.SetDword(u"ZelqNoCDDvdDatHelper", c.noNames);
        // Declared outside the block, so the texts are still there after the library and its
        // windows are gone.
        std::u16string entry8, entry9, first;
        {
            // Show and Remove are protected in PanelHost and the test body is abstract, so a small
            // derived class is needed to use the fixture as a plain object. Within this block its
            // name hides the registry keeper called host; leaving the block ends the fixture
            // before the next row changes the registry.
            class Host : public PanelHost {
                void TestBody() override {}

              public:
                using PanelHost::Remove;
                using PanelHost::Show;
            } host;
            const HWND panel = host.Show(u"");
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(RunAdvanced(panel, [&](HWND dialog) {
                const HWND list = GetDlgItem(dialog, IDC_FREQUENCY);
                first = ListText(list, 0);
                entry8 = ListText(list, 8);
                entry9 = ListText(list, 9);
                Notify(dialog, IDCANCEL, BN_CLICKED);
            }));
            host.Remove();
        }
        EXPECT_EQ(first, u"[as source]");
        EXPECT_EQ(entry8, c.entry8);
        EXPECT_EQ(entry9, c.entry9);
    }
}

// One panel stays open throughout, so a rise in the counts comes from the dialogs and not from
// opening panels.
TEST_F(AdvancedDialog, OpeningAndClosingAHundredTimesLeavesNoObjectBehind) {
    const HWND panel = Show(u"-b 320");
    ASSERT_NE(panel, nullptr);
    // Steps through frequency entries 0 to 9 and ends even turns with OK and odd ones with Cancel,
    // so turns 1 to 100 take each way 50 times.
    auto cycle = [&](int i) {
        return RunAdvanced(panel, [&](HWND dialog) {
            Apply(dialog, {Step::Pick, IDC_FREQUENCY, i % 10});
            Notify(dialog, i % 2 == 0 ? IDOK : IDCANCEL, BN_CLICKED);
        });
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cycle(i));  // what the system makes for the first dialogs
    // Pumping lets threads and messages left by the first dialogs finish, so that they are not
    // counted in the starting figures.
    message_pump::PumpFor(300);
    const GuiResources before = CountGuiResources();
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(cycle(i));
    // The check allows a rise of up to 4 objects of each kind; a single object lost per dialog
    // would make it 100.
    panel_fixture::ExpectNothingKept(before, panel_fixture::SettledGuiObjects(before), "100 dialogs");
}

}  // namespace
