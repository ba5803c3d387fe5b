/*
 * Runs the settings text functions over tables of inputs and expected results. Parse splits a text
 * into a names list and a values list that are matched by index, and Lookup, Has and PairAt then
 * read that result, the first two by name and the last by position. The number readers and the bit
 * rate check work without a parsed text. Failure messages print the input narrowed to plain chars.
 */
#include "settings/settings_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

// Copies the list into a vector, so one comparison covers count, order, duplicates and empty
// entries.
Texts Entries(const StringList& list) {
    Texts texts;
    for (int64_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.At(i)->View());
    return texts;
}

// Both lists must have equal length, so a name without a value still adds an empty one. A dash
// after a space starts a new name: "-freq -5" gives the names freq and 5, not the value -5. A dash
// with no name after it adds no pair.
TEST(SettingsParse, NamesAndValuesInOrder) {
    struct Case {
        const char16_t* text;
        Texts names;
        Texts values;
    } cases[] = {
        {u"-V 2", {u"V"}, {u"2"}},
        {u"-b 320 --abr --freeformat", {u"b", u"abr", u"freeformat"}, {u"320", u"", u""}},
        {u"-freq=48000 -channels=mono", {u"freq", u"channels"}, {u"48000", u"mono"}},
        {u"-freq -5", {u"freq", u"5"}, {u"", u""}},
        {u"-q= 2", {u"q"}, {u"2"}},
        {u"- -b 64", {u"b"}, {u"64"}},
        {u"", {}, {}},
        {u"-channels=\"joint stereo\"", {u"channels"}, {u"joint stereo"}},
        {u"--extracli=\"--tt {_lameqt_}x{_lameqt_}\"",
         {u"extracli"},
         {u"--tt {_lameqt_}x{_lameqt_}"}},
        // An unterminated quote: empty value, and parsing resumes after the quote.
        {u"-extracli=\"abc -b 96", {u"extracli", u"b"}, {u"", u"96"}},
        {u"-V 2 -V 4", {u"V", u"V"}, {u"2", u"4"}},
        {u"-", {}, {}},
        {u"--", {}, {}},
        {u"-=x -\"y", {}, {}},
        {u"no dash at all", {}, {}},
        {u"-a\"b\" c", {u"a"}, {u"b"}},
    };
    for (const auto& c : cases) {
        const ParsedSettings parsed = Parse(c.text);
        EXPECT_EQ(Entries(parsed.names), c.names) << std::string(WideString(c.text).Narrow());
        EXPECT_EQ(Entries(parsed.values), c.values) << std::string(WideString(c.text).Narrow());
    }
    // A null text parses like an empty one.
    EXPECT_EQ(Parse(nullptr).names.Count(), 0);
}

TEST(SettingsParse, HostileTextsParseWithoutTrouble) {
    // "--" then a name made of the remaining dashes, up to the end of the text.
    const std::u16string dashes(100000, u'-');
    const ParsedSettings allDashes = Parse(dashes.c_str());
    ASSERT_EQ(allDashes.names.Count(), 1);
    // Two of the 100000 dashes are the prefix, which leaves 99998 for the name.
    EXPECT_EQ(allDashes.names.At(0)->Length(), 99998);
    std::u16string many;
    for (int i = 0; i < 20000; ++i) many += u"-x\"";
    const ParsedSettings parsed = Parse(many.c_str());
    // Every second quote closes the one before it, so two repeats make one pair: x with the value
    // -x.
    EXPECT_EQ(parsed.names.Count(), 20000 / 2);
}

TEST(SettingsLookup, IgnoresCaseAndTakesTheFirstPair) {
    const ParsedSettings parsed = Parse(u"-freq=\"48000\" -FREQ=22050 --abr");
    WideString value;
    EXPECT_TRUE(Lookup(parsed, u"FREQ", value));
    EXPECT_EQ(value.View(), u"48000");
    // A name given without a value still counts as present.
    EXPECT_TRUE(Has(parsed, u"ABR"));
    EXPECT_FALSE(Has(parsed, u"freeformat"));
    EXPECT_FALSE(Lookup(parsed, u"b", value));
    // value held 48000 from the earlier lookup, so this shows that a miss clears it.
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(Lookup(parsed, nullptr, value));

    WideString name;
    EXPECT_TRUE(PairAt(parsed, 1, name, value));
    EXPECT_EQ(name.View(), u"FREQ");
    EXPECT_EQ(value.View(), u"22050");
    // The pairs are numbered 0 to 2, so 3 is the first index past the end; both outputs still hold
    // the previous pair and must be emptied.
    EXPECT_FALSE(PairAt(parsed, 3, name, value));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(value.IsEmpty());
}

// At most one sign is taken, directly before the digits, and reading stops at the first other
// character. 4294967297 is 2^32 + 1, hence 1.
TEST(SettingsNumbers, ReadInteger) {
    struct Case {
        const char16_t* text;
        int32_t expected;
    } cases[] = {{u" 44100", 44100}, {u"+8", 8},        {u"12ab", 12}, {u"abc", 0},
                 {u"-5", -5},        {u"", 0},          {u"- 5", 0},   {u"+-5", 0},
                 {u"  007", 7},      {u"4294967297", 1}};  // wraps at 32 bits
    for (const auto& c : cases)
        EXPECT_EQ(ReadInteger(c.text), c.expected) << std::string(WideString(c.text).Narrow());
}

// A letter touching the fraction drops it, so "4.5x" gives 4, while a space after it does not: "
// 2.25 x" gives 2.25.
TEST(SettingsNumbers, ReadDecimal) {
    struct Case {
        const char16_t* text;
        double expected;
    } cases[] = {{u"4", 4},          {u"4.5", 4.5},  {u"", 0},     {u"abc", 0},
                 {u" 2.25 x", 2.25}, {u"+1.5", 1.5}, {u"-1", -1},  {u"0.5", 0.5},
                 {u"4.5x", 4},       {u"9.", 9},     {u".5", 0.5}, {u"3x.5", 3}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ReadDecimal(c.text), c.expected)
            << std::string(WideString(c.text).Narrow());
    }
}

// Either number may be corrected: 320 at 22050 keeps its bit rate and moves to 44100, while 100 at
// 44100 keeps its sample rate and becomes 160.
TEST(SettingsBitRate, CheckBitRateTable) {
    struct Case {
        int32_t kbps;
        uint32_t rate;
        int32_t expectedKbps;
        uint32_t expectedRate;
    } cases[] = {
        {320, 22050, 320, 44100}, {24, 44100, 24, 22050},   {144, 48000, 144, 22050},
        {128, 8000, 128, 8000},   {100, 44100, 160, 44100}, {192, 32000, 192, 32000},
        {8, 11025, 8, 11025},     {160, 7000, 160, 7000},   {256, 96000, 256, 44100},
        {0, 44100, 160, 44100},   {-8, 44100, 160, 44100},  {32, 44100, 32, 44100},
    };
    for (const auto& c : cases) {
        // CheckBitRate changes the rate through its argument, so each case passes a copy.
        uint32_t rate = c.rate;
        EXPECT_EQ(CheckBitRate(c.kbps, rate), c.expectedKbps) << c.kbps << " at " << c.rate;
        EXPECT_EQ(rate, c.expectedRate) << c.kbps << " at " << c.rate;
    }
}

}  // namespace
