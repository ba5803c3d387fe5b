/*
 * Drives settings text through the panel's reading and writing and compares what comes out. A text
 * is split into an encoding mode and an AdvancedRecord; the mode passes through in-memory
 * controls, the record goes straight to the writer, and the writer joins both into one text.
 * Tables of inputs pin that text, and feeding it back in must reproduce it. Other tests start from
 * built records instead, or press the limits: channel modes without a name, overlong extra options
 * and inputs of a million characters.
 */
#include "forms/panel_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_controls.h"

namespace {

// Copies the characters into a standard string, so a check can compare them with a literal and
// they outlive a temporary WideString such as the result of WritePanelSettings.
std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

std::string Narrow(std::u16string_view text) {
    return WideString(text).Narrow();
}

// Opens the panel's controls on settings and hands back what the panel would write at once.
std::u16string OpenAndRemove(const char16_t* settings) {
    MemoryPanel panel;
    // Only the mode goes through the controls; the record skips them and reaches the writer as it
    // was read.
    const PanelSettings read = ReadPanelSettings(settings);
    ShowModeSettings(read, panel.modes);
    return Text(WritePanelSettings(panel.modes.WriteModeText(), read.record));
}

// What is written reads back into the same mode and record, and so writes the same text again.
void ExpectReadsBack(const std::u16string& written) {
    SCOPED_TRACE(Narrow(written));
    const PanelSettings read = ReadPanelSettings(written.c_str());
    MemoryPanel panel;
    ShowModeSettings(read, panel.modes);
    EXPECT_EQ(Text(WritePanelSettings(panel.modes.WriteModeText(), read.record)), written);
}

// Defaults are left out of the written text, except that a mode is always there, and the options
// come in one fixed order. For "-q 3" the quality equals its default and no mode is given, so just
// "-V 4" remains.
TEST(PanelSettings, OpeningAndRemovingAtOnceWritesTheSettingsAsThePanelReadsThem) {
    // Option names match in any case, and a value may follow a space or an equals sign: "-Q=9"
    // gives quality 9. A flag without a value reads as 0, so "-original_bit" alone turns that bit
    // off. A mode value out of range falls back to a default, "-V 100" to 4 and "-b 999999999999"
    // to 160, while an odd quality or frequency is kept as given.
    struct Case {
        const char16_t* settings;
        const char16_t* written;
    } cases[] = {
        {u"", u"-V 4"},
        {u"-b 320 -freq=\"48000\" -channels=\"joint stereo\"",
         u"-b 320 -freq=\"48000\" -channels=\"joint stereo\""},
        {u"-V 2 -original_bit=\"0\"", u"-V 2 -original_bit=\"0\""},
        {u"-V 2 -original_bit=\"1\"", u"-V 2"},
        {u"-V 2 -original_bit", u"-V 2 -original_bit=\"0\""},
        {u"-V 2 -copyright_bit=\"0\"", u"-V 2"},
        {u"-V 2 -copyright_bit", u"-V 2"},
        {u"-V 2 -copyright_bit=\"1\"", u"-V 2 -copyright_bit=\"1\""},
        {u"-V 2 -channels=quadro", u"-V 2"},
        {u"-V 2 -channels=MONO", u"-V 2 -channels=\"mono\""},
        {u"-channels=\"Forced Joint Stereo\"", u"-V 4 -channels=\"forced joint stereo\""},
        {u"-channels=stereo", u"-V 4 -channels=\"stereo\""},
        {u"-channels=\"dual channels\"", u"-V 4 -channels=\"dual channels\""},
        {u"-channels=\"forced stereo\"", u"-V 4 -channels=\"forced stereo\""},
        {u"-channels", u"-V 4"},
        {u"-q 7", u"-V 4 -q 7"},
        {u"-q 3", u"-V 4"},
        {u"-q", u"-V 4"},
        {u"-q 0", u"-V 4 -q 0"},
        {u"-Q=9", u"-V 4 -q 9"},
        {u"-freq 0", u"-V 4"},
        {u"-freq abc", u"-V 4"},
        {u"-freq=22050", u"-V 4 -freq=\"22050\""},
        {u"-force_iso=\"1\" -crc=\"1\" -copyright_bit=\"1\"",
         u"-V 4 -copyright_bit=\"1\" -crc=\"1\" -force_iso=\"1\""},
        {u"-crc=\"0\" -force_iso=\"0\"", u"-V 4"},
        {u"-crc -force_iso", u"-V 4"},
        {u"-V 2 --extracli=\"--lowpass 16 --tc {_lameqt_}a b{_lameqt_}\"",
         u"-V 2 --extracli=\"--lowpass 16 --tc {_lameqt_}a b{_lameqt_}\""},
        {u"--extracli=\"\"", u"-V 4"},
        {u"--extracli", u"-V 4"},
        {u"-b 128 --abr -q 0 -freq=\"8000\" -channels=\"dual channels\" -crc=\"1\"",
         u"-b 128 --abr -q 0 -freq=\"8000\" -channels=\"dual channels\" -crc=\"1\""},
        {u"-b 640 --freeformat -original_bit=\"0\" -force_iso=\"1\"",
         u"-b 640 --freeformat -original_bit=\"0\" -force_iso=\"1\""},
        {u"--cbr_only -V 0 -q 5", u"-b 160 -q 5"},
        // An unterminated quote holds nothing; the option after it still counts.
        {u"-V 2 -freq=\"48000 -channels=mono", u"-V 2 -channels=\"mono\""},
        {u"--extracli=\"--abr 100 -V 0", u"-V 0"},
        // Options the panel does not know are dropped.
        {u"--foo -bar=baz -V 3 --lowpass 5 -", u"-V 3"},
        // Values outside every range.
        {u"-V 100 -q 99 -freq=\"999999\" -channels=\"7\"", u"-V 4 -q 99 -freq=\"999999\""},
        {u"-b 999999999999 -freq=\"-44100\"", u"-b 160 -freq=\"-44100\""},
        // A negative quality is written so that it reads back as a value, not as an option.
        {u"-q \"-1\"", u"-V 4 -q \"-1\""},
    };
    for (const auto& c : cases) {
        const std::u16string written = OpenAndRemove(c.settings);
        EXPECT_EQ(written, c.written) << Narrow(c.settings);
        // If a second pass changed the text, merely opening the panel again would alter the user's
        // settings.
        ExpectReadsBack(written);
    }
    // A null pointer counts as no settings: the record holds only defaults, so nothing follows the
    // mode text given here.
    EXPECT_EQ(Text(WritePanelSettings(u"-V 4", ReadPanelSettings(nullptr).record)), u"-V 4");
}

TEST(PanelSettings, RecordReadFromTheSettings) {
    // The reader fills in these values for missing options and the writer leaves them out, so both
    // sides must agree on them. If just one side changed, a record would read back differently.
    const AdvancedRecord defaults = ReadPanelSettings(u"").record;
    EXPECT_EQ(defaults.quality, 3);
    EXPECT_EQ(defaults.frequency, 0);
    EXPECT_EQ(defaults.channelMode, 0);
    EXPECT_TRUE(defaults.original);
    EXPECT_FALSE(defaults.copyright || defaults.crc || defaults.forceIso);
    EXPECT_TRUE(defaults.extraOptions.IsEmpty());

    const PanelSettings full = ReadPanelSettings(
        u"-b 256 -q 1 -freq=\"32000\" -channels=\"JOINT stereo\" -copyright_bit=\"2\" "
        u"-original_bit=\"0\" -crc=\"1\" -force_iso=\"1\" --extracli=\"-a {_lameqt_}x{_lameqt_}\"");
    EXPECT_FALSE(full.cbrOnly);
    EXPECT_EQ(full.mode.mode, EncodingMode::Cbr);
    EXPECT_EQ(full.mode.value, 256);
    EXPECT_EQ(full.record.quality, 1);
    EXPECT_EQ(full.record.frequency, 32000);
    EXPECT_EQ(full.record.channelMode, 3);
    EXPECT_TRUE(full.record.copyright);
    EXPECT_FALSE(full.record.original);
    EXPECT_TRUE(full.record.crc);
    EXPECT_TRUE(full.record.forceIso);
    // Each {_lameqt_} token becomes one quote mark in the record; a bare quote in the text would
    // end the option's value.
    EXPECT_EQ(Text(full.record.extraOptions), u"-a \"x\"");
    EXPECT_TRUE(ReadPanelSettings(u"-b 8 --CBR_only").cbrOnly);
}

TEST(PanelSettings, EveryRecordIsWrittenAsSettingsThatReadBackIntoIt) {
    AdvancedRecord plain;
    plain.quality = 3;
    plain.original = true;
    std::vector<AdvancedRecord> records;
    for (int32_t mode = 0; mode < kChannelModeCount; ++mode) {
        AdvancedRecord record = plain;
        record.channelMode = mode;
        // The offsets also touch the defaults: mode 1 gets quality 3 and mode 0 gets frequency 0,
        // which must survive although neither is written.
        record.quality = mode + 2;
        record.frequency = mode * 8000;
        records.push_back(record);
    }
    for (int flags = 0; flags < 16; ++flags) {
        AdvancedRecord record = plain;
        record.copyright = flags & 1;
        record.original = flags & 2;
        record.crc = flags & 4;
        record.forceIso = flags & 8;
        // Multiples of 3 carry extra options with quotes and a "-V 0" inside. If a quote ended the
        // value early, that "-V 0" could be taken for the mode, which the checks for Abr and 128
        // below would catch.
        record.extraOptions = flags % 3 == 0 ? u"--tc \"quoted \"\" -V 0\"" : u"";
        records.push_back(record);
    }
    AdvancedRecord odd = plain;
    odd.quality = -7;
    odd.frequency = -1;
    odd.extraOptions = u"\"";
    records.push_back(odd);
    for (const AdvancedRecord& record : records) {
        const WideString written = WritePanelSettings(u"-b 128 --abr", record);
        SCOPED_TRACE(Narrow(written.View()));
        const PanelSettings read = ReadPanelSettings(written.Text());
        EXPECT_EQ(read.record, record);
        EXPECT_EQ(read.mode.mode, EncodingMode::Abr);
        EXPECT_EQ(read.mode.value, 128);
    }
}

// -1 lies below the named modes, 7 and 1000 above them. Such a record reads back as stereo and not
// as itself, so these modes cannot join the round trip above.
TEST(PanelSettings, ChannelModesBeyondTheNamesAreWrittenAsStereo) {
    AdvancedRecord record;
    record.quality = 3;
    record.original = true;
    for (const int32_t mode : {-1, 7, 1000}) {
        record.channelMode = mode;
        EXPECT_EQ(Text(WritePanelSettings(u"-V 4", record)), u"-V 4 -channels=\"stereo\"") << mode;
    }
}

TEST(PanelSettings, ExtraOptionsAreKeptToTheRecordsNineHundredNinetyNineCharacters) {
    // The limit counts UTF-16 units. After 998 letters a two-unit character would end at unit
    // 1000, so it is dropped and 998 remain; after 997 letters it fills units 998 and 999, and
    // only the b goes.
    struct Case {
        std::u16string extra;
        std::u16string kept;
    } cases[] = {
        {std::u16string(999, u'x'), std::u16string(999, u'x')},
        {std::u16string(5000, u'y'), std::u16string(999, u'y')},
        // The quotes count once each, as the record holds them, not as their written token.
        {std::u16string(500, u'"') + std::u16string(499, u'z'),
         std::u16string(500, u'"') + std::u16string(499, u'z')},
        // A character of two units that would straddle the end goes whole.
        {std::u16string(998, u'a') + u"\U0001F3B5" + u"b", std::u16string(998, u'a')},
        {std::u16string(997, u'a') + u"\U0001F3B5" + u"b", std::u16string(997, u'a') + u"\U0001F3B5"},
    };
    for (const auto& c : cases) {
        AdvancedRecord record;
        record.quality = 3;
        record.original = true;
        record.extraOptions = WideString(c.extra);
        // The direct cut comes first; the rest of the loop body reaches the same result through
        // ReadPanelSettings, so both ways must apply one limit.
        record.extraOptions = CutExtraOptions(record.extraOptions);
        EXPECT_EQ(Text(record.extraOptions), c.kept);

        WideString quoted(c.extra);
        // Written as {_lameqt_}, 500 quotes take 5000 characters, so a cut made before the tokens
        // are turned back would keep far too little.
        quoted.ReplaceAll(u"\"", kQuoteToken);
        const std::u16string settings = u"-V 2 --extracli=\"" + Text(quoted) + u"\"";
        const AdvancedRecord read = ReadPanelSettings(settings.c_str()).record;
        EXPECT_EQ(Text(read.extraOptions), c.kept);
        // Writing the cut record and reading it once more must not shorten it again.
        const WideString written = WritePanelSettings(u"-V 2", read);
        EXPECT_EQ(ReadPanelSettings(written.Text()).record, read);
    }
}

TEST(PanelSettings, HugeAndMalformedSettingsStillWriteValidSettings) {
    std::u16string many;
    // Each turn adds 15 characters, so the loop ends after 69906 turns with 1048590 characters.
    for (int i = 0; many.size() < 1024 * 1024; ++i) many += u"--unknown" + std::u16string(1, u'a' + i % 26) + u"=\"x\" ";
    // The known options stand behind all the unknown ones, so they count only if the reader gets
    // through the whole text.
    std::u16string pairs = many + u"-b 192 -q 2";
    std::u16string quote = u"-V 1 --extracli=\"" + std::u16string(1024 * 1024, u'-');
    std::u16string dashes(1024 * 1024, u'-');
    // The whole run of equals signs acts as one separator, and 48000 is still found as the value.
    std::u16string equals = u"-freq" + std::u16string(1024 * 1024, u'=') + u"48000";
    // Pointers keep the table from copying the huge strings, which have to live until the loop
    // ends.
    struct Case {
        const std::u16string* settings;
        const char16_t* written;
    } cases[] = {
        {&many, u"-V 4"},
        {&pairs, u"-b 192 -q 2"},
        {&quote, u"-V 1"},
        {&dashes, u"-V 4"},
        {&equals, u"-V 4 -freq=\"48000\""},
    };
    for (const auto& c : cases) {
        const std::u16string written = OpenAndRemove(c.settings->c_str());
        EXPECT_EQ(written, c.written);
        ExpectReadsBack(written);
    }
}

}  // namespace
