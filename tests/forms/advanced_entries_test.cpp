/*
 * Checks the conversions behind the Advanced dialog's controls without opening a window. List
 * indexes are turned into texts, SelectionsFor turns a record into control selections, and
 * RecordFrom turns selections back into a record. PreviewText then takes a settings string and
 * shows the LAME command line it leads to. The last test joins these steps: the panel supplies the
 * mode part, the selections supply the rest, and WritePanelSettings combines both into the string
 * that is previewed.
 */
#include "forms/advanced_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/panel_settings.h"
#include "support/memory_controls.h"

namespace {

// Makes an owning copy, so the result stays valid after a temporary WideString argument is gone,
// and gives both sides of a comparison the same type.
std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

LocaleNumberFormat Separators(const char16_t* group, const char16_t* point) {
    LocaleNumberFormat format;
    format.groupSeparator = group;
    format.decimalSeparator = point;
    return format;
}

// Collects the entries in index order, so a position in the result is also the list index that the
// selection tests use: 8 is 44100 Hz and 9 is 48000 Hz.
std::vector<std::u16string> FrequencyList(const RateTextOptions& options,
                                          const LocaleNumberFormat& format) {
    std::vector<std::u16string> entries;
    for (int32_t index = 0; index < kFrequencyEntries; ++index)
        entries.push_back(Text(FrequencyEntryText(index, options, format)));
    return entries;
}

TEST(AdvancedEntries, RateTextsFollowTheHostsUnitsAndTheUsersNumberFormat) {
    const LocaleNumberFormat english = Separators(u",", u".");
    const LocaleNumberFormat german = Separators(u".", u",");
    using List = std::vector<std::u16string>;
    // In kHz the fraction is dropped for 11025 and 22050 (11 and 22), but 44100 keeps its 44.1, so
    // the texts can't be had by one rounding rule.
    EXPECT_EQ(FrequencyList({}, english),
              (List{u"[as source]", u"8 kHz", u"11 kHz", u"12 kHz", u"16 kHz", u"22 kHz",
                    u"24 kHz", u"32 kHz", u"44.1 kHz  (CD)", u"48 kHz  (DAT)"}));
    EXPECT_EQ(FrequencyList({}, german),
              (List{u"[as source]", u"8 kHz", u"11 kHz", u"12 kHz", u"16 kHz", u"22 kHz",
                    u"24 kHz", u"32 kHz", u"44,1 kHz  (CD)", u"48 kHz  (DAT)"}));
    // The first option switches from kHz to Hz with grouped thousands; the second, tested below,
    // drops the "(CD)" and "(DAT)" endings. They work independently of each other.
    EXPECT_EQ(FrequencyList({true, false}, english),
              (List{u"[as source]", u"8,000 Hz", u"11,025 Hz", u"12,000 Hz", u"16,000 Hz",
                    u"22,050 Hz", u"24,000 Hz", u"32,000 Hz", u"44,100 Hz  (CD)",
                    u"48,000 Hz  (DAT)"}));
    // The German point is the group separator here: this is 44100 Hz, not 44.1 Hz.
    EXPECT_EQ(FrequencyList({true, false}, german)[8], u"44.100 Hz  (CD)");
    EXPECT_EQ(FrequencyList({false, true}, english)[8], u"44.1 kHz");
    EXPECT_EQ(FrequencyList({false, true}, german)[9], u"48 kHz");
    EXPECT_EQ(FrequencyList({true, true}, german)[9], u"48.000 Hz");
    // An index just below or just past the list falls back to the text of entry 0.
    EXPECT_EQ(Text(FrequencyEntryText(-1, {}, english)), u"[as source]");
    EXPECT_EQ(Text(FrequencyEntryText(kFrequencyEntries, {}, english)), u"[as source]");
}

TEST(AdvancedEntries, ChannelAndQualityTexts) {
    EXPECT_EQ(std::u16string(ChannelEntryText(0)), u"[auto]");
    EXPECT_EQ(std::u16string(ChannelEntryText(1)), u"1  'mono'");
    EXPECT_EQ(std::u16string(ChannelEntryText(2)), u"2  'stereo [auto]'  (CD)");
    EXPECT_EQ(std::u16string(ChannelEntryText(4)), u"2  'forced joint stereo'  (CD)");
    EXPECT_EQ(std::u16string(ChannelEntryText(6)), u"2  'forced stereo'  (CD)");
    EXPECT_EQ(std::u16string(QualityEntryText(0)), u"-q 0 (slowest, high quality)");
    EXPECT_EQ(std::u16string(QualityEntryText(3)), u"-q 3 (default)");
    EXPECT_EQ(std::u16string(QualityEntryText(7)), u"-q 7");
    EXPECT_EQ(std::u16string(QualityEntryText(9)), u"-q 9 (fastest, low quality)");
}

// The first three columns go into the record, the last three are the entries expected. A frequency
// must match a listed rate exactly, so 44000 and -8000 select entry 0. Channel mode and quality
// are clamped to the ends of their lists instead: mode -3 gives 0 and 9 gives 6, quality 12 gives
// 9. The extreme integers check that the clamping doesn't overflow.
TEST(AdvancedEntries, FillSelectsTheEntryThatShowsTheRecord) {
    struct Case {
        int32_t frequency, channelMode, quality;
        int32_t frequencyEntry, channelEntry, qualityEntry;
    } cases[] = {
        {44100, 3, 3, 8, 3, 3},   {0, 0, 0, 0, 0, 0},      {48000, 6, 9, 9, 6, 9},
        {8000, 1, 5, 1, 1, 5},    {44000, -3, -1, 0, 0, 0}, {-8000, 9, 12, 0, 6, 9},
        {11025, 2147483647, -2147483647 - 1, 2, 6, 0},
    };
    for (const auto& c : cases) {
        AdvancedRecord record;
        record.frequency = c.frequency;
        record.channelMode = c.channelMode;
        record.quality = c.quality;
        // Just one flag is set, so a flag shown in the wrong check box fails one of the two checks
        // below.
        record.crc = true;
        record.extraOptions = u"--tt \"x\"";
        const AdvancedSelections shown = SelectionsFor(record);
        EXPECT_EQ(shown.frequency, c.frequencyEntry) << c.frequency;
        EXPECT_EQ(shown.channel, c.channelEntry) << c.channelMode;
        EXPECT_EQ(shown.quality, c.qualityEntry) << c.quality;
        EXPECT_TRUE(shown.crc);
        EXPECT_FALSE(shown.copyright || shown.original || shown.forceIso);
        EXPECT_EQ(Text(shown.extraOptions), u"--tt \"x\"");
    }
}

// Here the entries come first and the saved values last. With nothing selected (-1), or an index
// one past the end (10, 7, 10), channel mode and quality become -1, but the frequency becomes 0,
// the same value as "[as source]".
TEST(AdvancedEntries, SaveReadsEachListAndNoneAsMinusOne) {
    struct Case {
        int32_t frequencyEntry, channelEntry, qualityEntry;
        int32_t frequency, channelMode, quality;
    } cases[] = {
        {8, 3, 3, 44100, 3, 3},    {0, 0, 0, 0, 0, 0},        {9, 6, 9, 48000, 6, 9},
        {1, 1, 1, 8000, 1, 1},     {-1, -1, -1, 0, -1, -1},  {10, 7, 10, 0, -1, -1},
        {5, 2, 8, 22050, 2, 8},
    };
    for (const auto& c : cases) {
        AdvancedSelections selections;
        selections.frequency = c.frequencyEntry;
        selections.channel = c.channelEntry;
        selections.quality = c.qualityEntry;
        selections.copyright = true;
        selections.forceIso = true;
        const AdvancedRecord saved = RecordFrom(selections);
        EXPECT_EQ(saved.frequency, c.frequency) << c.frequencyEntry;
        EXPECT_EQ(saved.channelMode, c.channelMode) << c.channelEntry;
        EXPECT_EQ(saved.quality, c.quality) << c.qualityEntry;
        EXPECT_TRUE(saved.copyright && saved.forceIso);
        EXPECT_FALSE(saved.original || saved.crc);
    }
    AdvancedSelections typed;
    // Text over the limit is cut to exactly kExtraOptionsUnits, while 999 units pass through
    // whole.
    typed.extraOptions = WideString(std::u16string(5000, u'e'));
    EXPECT_EQ(RecordFrom(typed).extraOptions.Length(), kExtraOptionsUnits);
    typed.extraOptions = WideString(std::u16string(999, u'e'));
    EXPECT_EQ(RecordFrom(typed).extraOptions.Length(), 999);
}

TEST(AdvancedEntries, FillThenSaveKeepsTheRecordExceptARateOffTheList) {
    AdvancedRecord record;
    record.frequency = 24000;
    record.channelMode = 5;
    record.quality = 7;
    record.original = true;
    record.extraOptions = u"--lowpass 15";
    // 24000 is a listed rate (entry 6), so the trip through the selections loses nothing and the
    // whole records compare equal.
    EXPECT_EQ(RecordFrom(SelectionsFor(record)), record);
    record.frequency = 96000;
    AdvancedRecord saved = RecordFrom(SelectionsFor(record));
    EXPECT_EQ(saved.frequency, 0);
    // Putting the lost rate back lets one comparison prove that no other field changed.
    saved.frequency = 96000;
    EXPECT_EQ(saved, record);
}

TEST(AdvancedEntries, PreviewShowsTheLameOptionsForSixteenBitStereoAtCdRate) {
    struct Case {
        const char16_t* settings;
        const char16_t* preview;
    } cases[] = {
        {u"", u"Final LAME CLI: -V 4 --noreplaygain"},
        // The preview's format has two channels, so mono adds nothing.
        {u"-V 2 -channels=\"mono\"", u"Final LAME CLI: -V 2 --noreplaygain"},
        {u"-V 4 -copyright_bit=\"1\"", u"Final LAME CLI: -V 4 -c --noreplaygain"},
        // At the preview's 44.1 kHz a chosen rate resamples without a -s item.
        {u"-V 4 -freq=\"48000\"", u"Final LAME CLI: -V 4 --noreplaygain --resample 48"},
        {u"-b 320 -freq=\"48000\" -channels=\"joint stereo\"",
         u"Final LAME CLI: -b 320 --noreplaygain --resample 48 -m j"},
        {u"-b 16", u"Final LAME CLI: -b 16 --noreplaygain -s 22.05"},
        {u"-V 4 --extracli=\"--tt {_lameqt_}a b{_lameqt_}\"",
         u"Final LAME CLI: -V 4 --tt \"a b\" --noreplaygain"},
        {u"-b 128 --abr -crc=\"1\" -original_bit=\"0\" -force_iso=\"1\" -q 2",
         u"Final LAME CLI: --abr 128 -p -o --strictly-enforce-ISO -t -q 2 --noreplaygain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(PreviewText(c.settings)), c.preview)
            << WideString(c.settings).Narrow();
    }
}

TEST(AdvancedEntries, PreviewFollowsTheDialogsControlsAndThePanelsMode) {
    MemoryPanel panel;
    const PanelSettings opened = ReadPanelSettings(u"-b 128 --abr");
    ShowModeSettings(opened, panel.modes);
    AdvancedSelections controls = SelectionsFor(opened.record);
    // Captures by reference, so every call rebuilds the settings string from the current state of
    // the panel and the controls.
    const auto preview = [&] {
        return Text(PreviewText(
            WritePanelSettings(panel.modes.WriteModeText(), RecordFrom(controls))));
    };
    EXPECT_EQ(preview(), u"Final LAME CLI: --abr 128 --noreplaygain");
    controls.copyright = true;
    EXPECT_EQ(preview(), u"Final LAME CLI: --abr 128 -c --noreplaygain");
    // Entry 9 is 48000 Hz and shows up as "--resample 48"; channel entry 1 is mono and leaves the
    // preview unchanged.
    controls.frequency = 9;
    controls.channel = 1;
    EXPECT_EQ(preview(), u"Final LAME CLI: --abr 128 -c --noreplaygain --resample 48");
    // The doubled quotes must survive being written into the settings string and read back from
    // it.
    controls.extraOptions = u"--tt \"my \"\"title\"";
    EXPECT_EQ(preview(),
              u"Final LAME CLI: --abr 128 -c --tt \"my \"\"title\" --noreplaygain --resample 48");
    // Changing the mode replaces "--abr 128" with "-V 4" and nothing else, since the options held
    // in the selections don't depend on the panel's mode.
    panel.list.Select(0);
    panel.modes.ApplyMode(kModeDefault);
    EXPECT_EQ(preview(),
              u"Final LAME CLI: -V 4 -c --tt \"my \"\"title\" --noreplaygain --resample 48");
}

}  // namespace
