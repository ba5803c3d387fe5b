/*
 * Checks how plain number texts take on a locale's separators, grouping and signs, and how the
 * format that governs this is built and kept. Most tests build a LocaleNumberFormat from an
 * in-memory map of settings, so their results do not depend on the machine, and pass it explicitly
 * to the display functions. The last test uses the format of the real user instead, which is
 * shared by the whole process. It therefore compares results with each other, not with fixed
 * texts.
 */
#include "foundation/locale_number.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#ifdef _WIN32
#include "support/kept_registry_values.h"
#endif

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

// A format built from International values, as the user's settings would hold them.
LocaleNumberFormat FormatOf(const std::map<std::u16string, std::u16string>& values) {
    // A name that is not in the map answers with an empty string, so a test lists just the values
    // it cares about and leaves the rest to the defaults.
    return LocaleNumberFormatFrom([&](const char16_t* name) {
        const auto found = values.find(name);
        return found == values.end() ? WideString() : WideString(found->second);
    });
}

// With sGrouping left out, digits go in threes throughout, and with no sign settings a negative
// number starts with a plain minus.
const LocaleNumberFormat kEnglish = FormatOf({{u"sThousand", u","}, {u"sDecimal", u"."}});
const LocaleNumberFormat kGerman = FormatOf({{u"sThousand", u"."}, {u"sDecimal", u","}});
// Under 3;2;0 the last three digits form one group and those before them go in pairs: 123456789
// splits from the right into 789, 56, 34 and 12.
const LocaleNumberFormat kIndian =
    FormatOf({{u"sThousand", u","}, {u"sDecimal", u"."}, {u"sGrouping", u"3;2;0"}});

TEST(LocaliseNumber, GroupsAndSeparatorsOfEachFormat) {
    struct Case {
        const LocaleNumberFormat* format;
        const char16_t* number;
        const char16_t* expected;
    } cases[] = {
        {&kEnglish, u"44100", u"44,100"},       {&kEnglish, u"44.1", u"44.1"},
        {&kGerman, u"44100", u"44.100"},        {&kGerman, u"44.1", u"44,1"},
        {&kEnglish, u"1000000", u"1,000,000"},  {&kIndian, u"1000000", u"10,00,000"},
        {&kIndian, u"123456789.25", u"12,34,56,789.25"},
        {&kIndian, u"999", u"999"},             {&kEnglish, u"100", u"100"},
        {&kEnglish, u"1000", u"1,000"},         {&kEnglish, u"-1000", u"-1,000"},
        {&kEnglish, u"-100", u"-100"},          {&kGerman, u"-123456.5", u"-123.456,5"},
        {&kEnglish, u"0", u"0"},                {&kEnglish, u"", u""},
        // Only the first point is the decimal point.
        {&kGerman, u"1.2.3", u"1,2.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(LocaliseNumber(c.number, *c.format)), c.expected)
            << std::string(std::u16string(c.number).begin(), std::u16string(c.number).end());
    }
    EXPECT_EQ(Text(IntegerDisplay(44100, kEnglish)), u"44,100");
    EXPECT_EQ(Text(DecimalDisplay(44.1, kEnglish)), u"44.1");
    EXPECT_EQ(Text(IntegerDisplay(44100, kGerman)), u"44.100");
    EXPECT_EQ(Text(DecimalDisplay(44.1, kGerman)), u"44,1");
    EXPECT_EQ(Text(IntegerDisplay(1000000, kIndian)), u"10,00,000");
    // The fraction is reduced before the separators go in: 11.025 has no digit left after the
    // point, so no decimal comma appears either.
    EXPECT_EQ(Text(DecimalDisplay(11.025, kGerman)), u"11");
}

// Forms 0 to 4 choose parentheses or the place and spacing of the sign. Every other text tried
// here, be it out of range, negative, not a number, empty or too large for 32 bits, gives the same
// result as form 1.
TEST(LocaliseNumber, NegativeFormsAndPositiveSign) {
    struct Case {
        const char16_t* form;
        const char16_t* expected;
    } cases[] = {
        {u"0", u"(1,234.5)"},  {u"1", u"~1,234.5"},  {u"2", u"~ 1,234.5"}, {u"3", u"1,234.5~"},
        {u"4", u"1,234.5 ~"},  {u"5", u"~1,234.5"},  {u"-1", u"~1,234.5"}, {u"x", u"~1,234.5"},
        {u"", u"~1,234.5"},    {u"99999999999", u"~1,234.5"},
    };
    for (const auto& c : cases) {
        // The sign is a tilde so that a minus copied through from the input would show up. No
        // sDecimal is given, so the point comes from the default.
        const LocaleNumberFormat format =
            FormatOf({{u"iNegNumber", c.form}, {u"sNegativeSign", u"~"}, {u"sThousand", u","}});
        EXPECT_EQ(Text(LocaliseNumber(u"-1234.5", format)), c.expected)
            << std::string(std::u16string(c.form).begin(), std::u16string(c.form).end());
        // The negative form never touches a number without a minus.
        EXPECT_EQ(Text(LocaliseNumber(u"1234.5", format)), u"1,234.5");
    }
    // The positive sign goes in front of a number without a minus and does not appear on a
    // negative one, which takes the default minus here.
    const LocaleNumberFormat plus = FormatOf({{u"sPositiveSign", u"+"}, {u"sThousand", u" "}});
    EXPECT_EQ(Text(LocaliseNumber(u"44100", plus)), u"+44 100");
    EXPECT_EQ(Text(LocaliseNumber(u"-44100", plus)), u"-44 100");
}

TEST(LocaleNumberFormat, MissingValuesTakeTheDefaultsAndSignsAreCut) {
    const LocaleNumberFormat defaults = FormatOf({});
    EXPECT_EQ(defaults.negativeForm, 1);
    EXPECT_FALSE(defaults.groupsOfTwoAfterFirst);
    EXPECT_EQ(Text(defaults.negativeSign), u"-");
    EXPECT_EQ(Text(defaults.positiveSign), u"");
    EXPECT_EQ(Text(defaults.groupSeparator), u"");
    EXPECT_EQ(Text(defaults.decimalSeparator), u".");
    // An empty group separator leaves the digits unbroken, even at seven digits.
    EXPECT_EQ(Text(IntegerDisplay(-1000000, defaults)), u"-1000000");
    EXPECT_EQ(Text(DecimalDisplay(44.1, defaults)), u"44.1");

    // Each of the four texts is longer than five units and is cut to its first five, so "plus
    // sign" becomes "plus " with its trailing space kept.
    const LocaleNumberFormat wide = FormatOf({{u"sThousand", u"1234567"},
                                              {u"sDecimal", u"abcdefg"},
                                              {u"sNegativeSign", u"minus sign"},
                                              {u"sPositiveSign", u"plus sign"},
                                              {u"sGrouping", u"3;0"}});
    EXPECT_EQ(Text(wide.groupSeparator), u"12345");
    EXPECT_EQ(Text(wide.decimalSeparator), u"abcde");
    EXPECT_EQ(Text(wide.negativeSign), u"minus");
    EXPECT_EQ(Text(wide.positiveSign), u"plus ");
    EXPECT_FALSE(wide.groupsOfTwoAfterFirst);
}

TEST(LocaleNumberFormat, TheUsersFormatIsReadOnce) {
    const LocaleNumberFormat& first = UserNumberFormat();
    // The addresses are compared, not the contents: both calls must return the same object, not
    // two equal ones.
    EXPECT_EQ(&first, &UserNumberFormat());
    // Texts are copied now, so that the checks after a settings change have a fixed value to
    // compare with.
    const std::u16string firstSeparator = Text(first.groupSeparator);
    const std::u16string firstInteger = Text(IntegerDisplay(44100, first));
#ifdef _WIN32
    // A change of the user's settings after the first read reaches the readers that read anew,
    // and not the process-wide format.
    KeptValues international(u"Control Panel\\", u"International", {u"sThousand"});
    // The new separator has to differ from the user's current one, or the checks below could not
    // tell a fresh read from the kept format.
    const std::u16string changed = firstSeparator == u"'" ? u"_" : u"'";
    international.SetText(u"sThousand", changed);
    EXPECT_EQ(Text(ReadLocaleText(u"sThousand")), changed);
    EXPECT_EQ(Text(ReadLocaleNumberFormat().groupSeparator), changed);
    EXPECT_EQ(Text(IntegerDisplay(44100, ReadLocaleNumberFormat())), u"44" + changed + u"100");
    EXPECT_EQ(Text(UserNumberFormat().groupSeparator), firstSeparator);
#endif
    // The overloads without a format argument must use the same process-wide format, also after
    // the change above on Windows.
    EXPECT_EQ(Text(IntegerDisplay(44100)), firstInteger);
    EXPECT_EQ(Text(DecimalDisplay(44.1)), Text(DecimalDisplay(44.1, first)));
    EXPECT_EQ(Text(LocaliseNumber(u"-5")), Text(LocaliseNumber(u"-5", first)));
}

}  // namespace
