/*
 * Checks how a settings string becomes a mode, a slider position and a label, and how these become
 * a settings string again, using a list, slider and label held in memory. The path is the one a
 * panel takes: parse, fill the list, select the mode, apply its value, then read back the label
 * and the written text. The mode follows from the list's selection, and the slider's number has a
 * meaning only together with that mode. Later tests change the selection or the position directly
 * and then call the method that brings the other controls into line.
 */
#include "forms/encoding_modes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_controls.h"

namespace {

// Returns a copy of its own, so the result does not depend on how long s lives and compares
// directly with u"" literals.
std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

// The panel's mode controls opened on a settings string, as the panel opens them.
void Open(MemoryPanel& panel, const char16_t* settings) {
    // The order matters: the list needs its entries before one can be selected, and ApplyMode
    // scales the slider for whichever mode is selected by then.
    const ParsedSettings parsed = Parse(settings);
    panel.modes.FillList(Has(parsed, u"cbr_only"));
    const ModeValue read = ReadModeValue(parsed);
    panel.modes.SelectMode(read.mode);
    panel.modes.ApplyMode(read.value);
}

// The doubled ampersand is part of the expected text: in a Windows static control a single one
// would underline the next character instead of showing.
const std::u16string kLowRates = u"\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]";
const std::u16string kHighRates = u"\t[sample rates: 32, 44.1 && 48 kHz]";

// Values out of range fall back to the mode's default, not to the nearest end: -V 12 gives V4
// rather than V9, and 700 in free format gives 384 rather than 640. A rate that is not an entry of
// the scale, such as 100, gives 160. Text that is no number reads as 0, so "-V abc" is V0, while
// -V with no value gives the default. When switches compete, -b wins over -V, and --abr over
// --freeformat.
TEST(EncodingModes, SettingsOpenAtTheirModeSliderAndLabelAndWriteBack) {
    struct Case {
        const char16_t* settings;
        EncodingMode mode;
        // Read according to the mode. For Vbr the quality is (18 - position) / 2, so -V 2.7
        // doubles to 5.4, is cut to 5, and lands on 18 - 5 = 13, shown as 2.5. For Cbr and Abr it
        // is an index into the rates, where 0 is 8 kbps and 17 is 320. For FreeFormat it is the
        // rate itself.
        int32_t position;
        std::u16string label;
        // The normalised form, which may differ from the input: "--abr -B 64" comes back as "-b 64
        // --abr".
        const char16_t* written;
    } cases[] = {
        {u"", EncodingMode::Vbr, 10, u"Quality -V 4\t[estimated 160kbps]\t\"medium\"", u"-V 4"},
        {u"-V 2", EncodingMode::Vbr, 14, u"Quality -V 2\t[estimated 190kbps]\t\"standard\"",
         u"-V 2"},
        {u"-V 0", EncodingMode::Vbr, 18, u"Quality -V 0\t[estimated 240kbps]\t\"extreme\"",
         u"-V 0"},
        {u"-V 2.5", EncodingMode::Vbr, 13, u"Quality -V 2.5\t[estimated 180kbps]", u"-V 2.5"},
        {u"-V 2.7", EncodingMode::Vbr, 13, u"Quality -V 2.5\t[estimated 180kbps]", u"-V 2.5"},
        {u"-V 9", EncodingMode::Vbr, 0, u"Quality -V 9\t[estimated 70kbps]", u"-V 9"},
        {u"-V 12", EncodingMode::Vbr, 10, u"Quality -V 4\t[estimated 160kbps]\t\"medium\"",
         u"-V 4"},
        // Doubled and truncated toward zero, so just below zero is V0.
        {u"-V \"-0.4\"", EncodingMode::Vbr, 18, u"Quality -V 0\t[estimated 240kbps]\t\"extreme\"",
         u"-V 0"},
        {u"-V 99999999999999999999", EncodingMode::Vbr, 10,
         u"Quality -V 4\t[estimated 160kbps]\t\"medium\"", u"-V 4"},
        {u"-V abc", EncodingMode::Vbr, 18, u"Quality -V 0\t[estimated 240kbps]\t\"extreme\"",
         u"-V 0"},
        {u"-V", EncodingMode::Vbr, 10, u"Quality -V 4\t[estimated 160kbps]\t\"medium\"", u"-V 4"},
        {u"-b 100", EncodingMode::Cbr, 13, u"160 kbps CBR", u"-b 160"},
        {u"-b \"-1\"", EncodingMode::Cbr, 13, u"160 kbps CBR", u"-b 160"},
        {u"-b 128 --abr", EncodingMode::Abr, 11, u"128 kbps ABR", u"-b 128 --abr"},
        {u"--abr -B 64", EncodingMode::Abr, 7, u"64 kbps ABR", u"-b 64 --abr"},
        {u"-b 500 --freeformat", EncodingMode::FreeFormat, 500,
         u"500 kbps freeformat   [check player compatibility]", u"-b 500 --freeformat"},
        {u"-b 700 --freeformat", EncodingMode::FreeFormat, 384,
         u"384 kbps freeformat   [check player compatibility]", u"-b 384 --freeformat"},
        {u"-b 320 --abr --freeformat", EncodingMode::Abr, 17, u"320 kbps ABR" + kHighRates,
         u"-b 320 --abr"},
        {u"-b 8", EncodingMode::Cbr, 0, u"8 kbps CBR" + kLowRates, u"-b 8"},
        {u"-b 24", EncodingMode::Cbr, 2, u"24 kbps CBR" + kLowRates, u"-b 24"},
        {u"-b 32", EncodingMode::Cbr, 3, u"32 kbps CBR", u"-b 32"},
        {u"-b 144", EncodingMode::Cbr, 12, u"144 kbps CBR" + kLowRates, u"-b 144"},
        {u"-b 160", EncodingMode::Cbr, 13, u"160 kbps CBR", u"-b 160"},
        {u"-b 192", EncodingMode::Cbr, 14, u"192 kbps CBR" + kHighRates, u"-b 192"},
        {u"-V 2 -b 256", EncodingMode::Cbr, 16, u"256 kbps CBR" + kHighRates, u"-b 256"},
        {u"--cbr_only", EncodingMode::Cbr, 13, u"160 kbps CBR", u"-b 160"},
        // The one entry of a constant-only list is constant whatever the settings say.
        {u"--cbr_only -b 128 --abr", EncodingMode::Cbr, 11, u"128 kbps CBR", u"-b 128"},
        {u"--CBR_ONLY -V 0", EncodingMode::Cbr, 13, u"160 kbps CBR", u"-b 160"},
    };
    for (const auto& c : cases) {
        // A new panel for each case, so no selection or position carries over from the one before.
        MemoryPanel panel;
        Open(panel, c.settings);
        const std::u16string settings(c.settings);
        // Narrowing character by character loses nothing here, because the settings in the table
        // are plain ASCII.
        SCOPED_TRACE(std::string(settings.begin(), settings.end()));
        EXPECT_EQ(panel.modes.CurrentMode(), c.mode);
        EXPECT_EQ(panel.slider.position, c.position);
        EXPECT_EQ(panel.label.text, c.label);
        EXPECT_EQ(Text(panel.modes.WriteModeText()), c.written);
    }
}

// The same index means different modes in the two lists: entry 0 is VBR in the full one and CBR in
// the constant-only one. The --abr in the second string therefore has no entry to select.
TEST(EncodingModes, ListHoldsEveryModeOrOnlyConstantBitRate) {
    MemoryPanel all;
    Open(all, u"-b 128 --abr");
    EXPECT_EQ(all.list.entries,
              (std::vector<std::u16string>{u"Variable Bit Rate (VBR)", u"Constant Bit Rate (CBR)",
                                           u"Average Bit Rate (ABR)", u"Free Format"}));
    EXPECT_EQ(all.list.selection, 2);

    MemoryPanel constant;
    Open(constant, u"-b 128 --abr --cbr_only");
    EXPECT_EQ(constant.list.entries, std::vector<std::u16string>{u"Constant Bit Rate (CBR)"});
    EXPECT_EQ(constant.list.selection, 0);
}

TEST(EncodingModes, EachModeScalesTheSlider) {
    struct Case {
        int32_t selection;
        // One step value is expected for both the tick spacing and the page size, so free format
        // moves by 10 kbps per page and the other modes by one entry.
        int32_t minimum, maximum, step, position;
        const char16_t* written;
    } cases[] = {
        {0, 0, 18, 1, 10, u"-V 4"},
        {1, 0, 17, 1, 13, u"-b 160"},
        {2, 0, 17, 1, 13, u"-b 160 --abr"},
        {3, 320, 640, 10, 384, u"-b 384 --freeformat"},
    };
    for (const auto& c : cases) {
        MemoryPanel panel;
        // Whatever the slider showed before, choosing a mode puts it at the mode's default.
        Open(panel, u"-b 320");
        // Compared as a difference, since opening the panel may already have cleared the ticks;
        // applying a mode must clear them exactly once more, or marks of the old scale would
        // remain.
        const int clearsBefore = panel.slider.tickClears;
        panel.list.Select(c.selection);
        panel.modes.ApplyMode(kModeDefault);
        EXPECT_EQ(panel.slider.tickClears, clearsBefore + 1);
        EXPECT_EQ(panel.slider.minimum, c.minimum) << c.selection;
        EXPECT_EQ(panel.slider.maximum, c.maximum) << c.selection;
        EXPECT_EQ(panel.slider.tickFrequency, c.step) << c.selection;
        EXPECT_EQ(panel.slider.pageSize, c.step) << c.selection;
        EXPECT_EQ(panel.slider.position, c.position) << c.selection;
        EXPECT_EQ(Text(panel.modes.WriteModeText()), c.written) << c.selection;
        // Ties the shown label to ModeLabel at the expected position, so label and slider cannot
        // disagree after a change of mode.
        EXPECT_EQ(panel.label.text, Text(ModeLabel(panel.modes.CurrentMode(), c.position)));
    }
}

// The quality is not remembered across modes: the panel opens at V0, goes to CBR, and returns at
// the default V4.
TEST(EncodingModes, SwitchingBackToVariableResetsTheQuality) {
    MemoryPanel panel;
    Open(panel, u"-V 0");
    panel.list.Select(1);
    panel.modes.ApplyMode(kModeDefault);
    EXPECT_EQ(Text(panel.modes.WriteModeText()), u"-b 160");
    panel.list.Select(0);
    panel.modes.ApplyMode(kModeDefault);
    EXPECT_EQ(Text(panel.modes.WriteModeText()), u"-V 4");
    EXPECT_EQ(panel.label.text, u"Quality -V 4\t[estimated 160kbps]\t\"medium\"");
}

TEST(EncodingModes, MovingTheSliderRelabels) {
    MemoryPanel panel;
    Open(panel, u"");
    panel.slider.SetPosition(17);
    // Rebuilds the label from the slider's present position: 17 gives (18 - 17) / 2 = 0.5, a
    // quality shown without a quoted name.
    panel.modes.UpdateLabel();
    EXPECT_EQ(panel.label.text, u"Quality -V 0.5\t[estimated 230kbps]");
    EXPECT_EQ(Text(panel.modes.WriteModeText()), u"-V 0.5");
}

// Selections outside the four entries, on either side, count as Vbr.
TEST(EncodingModes, CurrentModeFollowsTheListSelection) {
    struct Case {
        int32_t selection;
        EncodingMode mode;
    } cases[] = {{-1, EncodingMode::Vbr},       {0, EncodingMode::Vbr}, {1, EncodingMode::Cbr},
                 {2, EncodingMode::Abr},        {3, EncodingMode::FreeFormat},
                 {4, EncodingMode::Vbr},        {-7, EncodingMode::Vbr}};
    for (const auto& c : cases) {
        MemoryPanel panel;
        panel.modes.FillList(false);
        // Set behind the control's back: a selection the list cannot hold.
        panel.list.selection = c.selection;
        EXPECT_EQ(panel.modes.CurrentMode(), c.mode) << c.selection;
    }
    MemorySlider slider;
    MemoryLabel label;
    // The list may be absent: the mode is then Vbr, and applying the default still sets the
    // slider, so the text written is -V 4.
    clEncodingModes withoutList(nullptr, slider, label);
    EXPECT_EQ(withoutList.CurrentMode(), EncodingMode::Vbr);
    withoutList.ApplyMode(kModeDefault);
    EXPECT_EQ(Text(withoutList.WriteModeText()), u"-V 4");
}

TEST(EncodingModes, PositionsOutsideTheScaleReadAsAnEnd) {
    // The constant-rate label counts an impossible position as the first entry; a quality
    // position is taken as the nearer end, so the estimate is never read outside its table.
    EXPECT_EQ(Text(ModeLabel(EncodingMode::Cbr, 18)), u"8 kbps CBR" + kLowRates);
    EXPECT_EQ(Text(ModeLabel(EncodingMode::Abr, -1)), u"8 kbps ABR" + kLowRates);
    // Below the scale, -5 is taken as 0, which is V9; above it, 40 is taken as 18, which is V0.
    EXPECT_EQ(Text(ModeLabel(EncodingMode::Vbr, -5)), u"Quality -V 9\t[estimated 70kbps]");
    EXPECT_EQ(Text(ModeLabel(EncodingMode::Vbr, 40)),
              u"Quality -V 0\t[estimated 240kbps]\t\"extreme\"");
    // Free format looks up no table, so its label prints even a position beyond the slider's
    // maximum of 640 unchanged.
    EXPECT_EQ(Text(ModeLabel(EncodingMode::FreeFormat, 1000)),
              u"1000 kbps freeformat   [check player compatibility]");
}

}  // namespace
