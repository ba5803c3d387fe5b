// The user's number format and the host's own settings, written to the registry and read back
// through the plug-in's registry code. They change keys that every program of the Wine prefix
// reads, so these tests hold the desktop lock and put back what was there.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/advanced_entries.h"
#include "foundation/locale_number.h"
#include "support/kept_registry_values.h"

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

// values lists what is written to the registry for a case; a name that is absent stays unset, so
// the reader's default for it is tested too.
struct NumberCase {
    const char* name;
    std::vector<std::pair<std::u16string, std::u16string>> values;
    const char16_t* integer;   // 44100
    const char16_t* decimal;   // 44.1
    const char16_t* negative;  // -1000000
};

// Indian grouping "3;2;0" takes three digits from the right and then two at a time, so 1000000
// becomes 10,00,000. A thousands sign without sGrouping still groups by three, as in "+44 100",
// and of six minus signs only five are used.
TEST(HostSettings, InternationalSettingsGiveTheUsersNumberFormat) {
    const NumberCase cases[] = {
        {"English",
         {{u"sThousand", u","}, {u"sDecimal", u"."}, {u"sGrouping", u"3;0"}, {u"iNegNumber", u"1"}},
         u"44,100", u"44.1", u"-1,000,000"},
        {"German",
         {{u"sThousand", u"."}, {u"sDecimal", u","}, {u"sGrouping", u"3;0"}, {u"iNegNumber", u"1"}},
         u"44.100", u"44,1", u"-1.000.000"},
        {"Indian grouping",
         {{u"sThousand", u","}, {u"sDecimal", u"."}, {u"sGrouping", u"3;2;0"}},
         u"44,100", u"44.1", u"-10,00,000"},
        {"parentheses and a plus",
         {{u"sThousand", u" "}, {u"iNegNumber", u"0"}, {u"sPositiveSign", u"+"}},
         u"+44 100", u"+44.1", u"(1 000 000)"},
        {"sign behind with a space",
         {{u"iNegNumber", u"4"}, {u"sNegativeSign", u"\u2212\u2212\u2212\u2212\u2212\u2212"}},
         u"44100", u"44.1", u"1000000 \u2212\u2212\u2212\u2212\u2212"},
        {"nothing set", {}, u"44100", u"44.1", u"-1000000"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeptValues international = KeepInternational();
        // All number values are cleared first, so neither the user's own settings nor the previous
        // case can supply a value this one leaves out.
        for (const auto& name : kNumberValues) international.Remove(name);
        for (const auto& [name, value] : c.values) international.SetText(name, value);
        // Reads the registry directly after the writes, and one format then serves all three
        // displays.
        const LocaleNumberFormat format = ReadLocaleNumberFormat();
        EXPECT_EQ(Text(IntegerDisplay(44100, format)), c.integer);
        EXPECT_EQ(Text(DecimalDisplay(44.1, format)), c.decimal);
        EXPECT_EQ(Text(IntegerDisplay(-1000000, format)), c.negative);
    }
}

// Expandable text counts as text just as plain text does, while a number is ignored.
TEST(HostSettings, OnlyTextValuesOfTheInternationalKeyCount) {
    KeptValues international = KeepInternational();
    international.SetText(u"sDecimal", u",", REG_EXPAND_SZ);
    international.SetText(u"sThousand", u".");
    // A number where the system keeps text is not the user's setting.
    international.SetDword(u"iNegNumber", 0);
    const LocaleNumberFormat format = ReadLocaleNumberFormat();
    // Had the numeric iNegNumber of 0 counted, the result would stand in parentheses. The sign
    // stays in front instead, and 4410.25 is shown with one decimal.
    EXPECT_EQ(Text(DecimalDisplay(-4410.25, format)), u"-4.410,2");
    EXPECT_EQ(Text(ReadLocaleText(u"sThousand")), u".");
    EXPECT_EQ(Text(ReadLocaleText(u"iNegNumber")), u"");
}

// Each row is tried with English and with German signs, which shows that the unit, the medium name
// and the number format are independent of each other.
TEST(HostSettings, RateTextsFollowTheHostsKorvelValues) {
    KeptValues host(u"Software\\", u"Tharsley", {});
    KeptValues korvel(u"Software\\Tharsley\\Aurvanta\\", u"Korvel",
                      {u"UnitsFreq", u"ZelqNoCDDvdDatHelper"});
    KeptValues international = KeepInternational();
    // An empty optional means the value is absent, which must read the same as 0. 0x80000000 has
    // only the top bit set, so it would fail a test for a number greater than zero if read as
    // signed.
    struct Case {
        const char* name;
        std::optional<DWORD> units, noNames;
        const char16_t* english;
        const char16_t* german;
    } cases[] = {
        {"neither", {}, {}, u"44.1 kHz  (CD)", u"44,1 kHz  (CD)"},
        {"hertz", 1, {}, u"44,100 Hz  (CD)", u"44.100 Hz  (CD)"},
        {"hertz by any non-zero value", 0x80000000u, 0, u"44,100 Hz  (CD)", u"44.100 Hz  (CD)"},
        {"no medium names", 0, 1, u"44.1 kHz", u"44,1 kHz"},
        {"both", 1, 7, u"44,100 Hz", u"44.100 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are removed first, because an empty optional writes nothing and the previous
        // row's number would still be there.
        korvel.Remove(u"UnitsFreq");
        korvel.Remove(u"ZelqNoCDDvdDatHelper");
        if (c.units) korvel.SetDword(u"UnitsFreq", *c.units);
        if (c.noNames) korvel.SetDword(u"ZelqNoCDDvdDatHelper", *c.noNames);
        for (const auto& [thousand, point, expected] :
             {std::tuple{u",", u".", c.english}, std::tuple{u".", u",", c.german}}) {
            international.SetText(u"sThousand", thousand);
            international.SetText(u"sDecimal", point);
            EXPECT_EQ(Text(FrequencyEntryText(8, ReadRateTextOptions(), ReadLocaleNumberFormat())),
                      expected);
        }
        // The process-wide form reads the host's values anew for every entry.
        EXPECT_EQ(Text(FrequencyEntryText(8)),
                  Text(FrequencyEntryText(8, ReadRateTextOptions(), UserNumberFormat())));
    }
    // A text where a number belongs counts as not set.
    korvel.SetText(u"UnitsFreq", u"1");
    // The last row left 7 here, which would hide the "(DAT)" expected below.
    korvel.Remove(u"ZelqNoCDDvdDatHelper");
    // Kilohertz shows that the text "1" did not switch to hertz, although the number 1 would.
    EXPECT_EQ(Text(FrequencyEntryText(9, ReadRateTextOptions(), ReadLocaleNumberFormat())),
              u"48 kHz  (DAT)");
}

// Merely reading the options must leave the key in place, even when nothing was there before.
TEST(HostSettings, ReadingTheHostsValuesCreatesTheirKey) {
    KeptValues host(u"Software\\", u"Tharsley", {});
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tharsley\\Aurvanta\\Korvel");
    // This call is the one expected to create the key, so it has to come after the deletion and
    // before the check.
    const RateTextOptions options = ReadRateTextOptions();
    EXPECT_FALSE(options.inHertz || options.noMediumNames);
    HKEY key = nullptr;
    // RegOpenKeyExW opens existing keys and creates none, so success shows that the key was
    // already made by the read above.
    EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tharsley\\Aurvanta\\Korvel", 0,
                              KEY_READ, &key),
              ERROR_SUCCESS);
    // A failed expectation does not end the test, so the handle may still be null here.
    if (key != nullptr) ::RegCloseKey(key);
}

}  // namespace
