/*
 * Pins down the texts numbers turn into, from plain integer, hex and fixed-decimal conversion to
 * printf-style formatting and its simpler fallback. Most tests are tables or lists of inputs with
 * exact expected texts, because small differences in rounding, padding or trailing zeros matter. A
 * fixture at the end switches the whole process to a comma locale and repeats a few conversions,
 * which must still write a point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/format.h"
#include "foundation/number_text.h"

namespace {

std::u16string Text(const WideString& s) {
    return std::u16string(s.View());
}

TEST(NumberText, IntegerUnsignedAndHex) {
    EXPECT_EQ(Text(IntegerText(0)), u"0");
    EXPECT_EQ(Text(IntegerText(-5)), u"-5");
    // The two minimum values have no positive counterpart in their own type, so a conversion that
    // simply negated its input would overflow on them.
    EXPECT_EQ(Text(IntegerText(std::numeric_limits<int32_t>::min())), u"-2147483648");
    EXPECT_EQ(Text(IntegerText(std::numeric_limits<int64_t>::min())), u"-9223372036854775808");
    EXPECT_EQ(Text(IntegerText(1234567)), u"1234567");
    EXPECT_EQ(Text(UnsignedText(0)), u"0");
    EXPECT_EQ(Text(UnsignedText(~uint64_t{0})), u"18446744073709551615");
    EXPECT_EQ(Text(HexText(0)), u"0");
    EXPECT_EQ(Text(HexText(255)), u"FF");
    EXPECT_EQ(Text(HexText(~uint64_t{0})), u"FFFFFFFFFFFFFFFF");
}

TEST(NumberText, FixedTextRoundsByAddingFortyNineHundredths) {
    struct Case {
        double value;
        int32_t decimals;
        const char16_t* expected;
    } cases[] = {
        {11.025, 2, u"11.02"}, {22.05, 2, u"22.05"},
        {44.1, 2, u"44.1"},    {48, 2, u"48"},
        {11.025, 1, u"11"},    {22.05, 1, u"22"},
        {44.1, 1, u"44.1"},    {0.5, 1, u"0.5"},
        {0, 2, u"0"},          {-0.25, 1, u"-0.2"},
        {-0.4, 0, u"-0"},      {20, 1, u"20"},
        {20, 0, u"20"},        {2.5, 0, u"2"},
        {2.51, 0, u"3"},       {-0.0, 1, u"0"},
        {8, 2, u"8"},          {32, 2, u"32"},
        {100, 0, u"100"},      {-12.345, 2, u"-12.34"},
        {0.05, 2, u"0.05"},    {1e30, 0, u"18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FixedText(c.value, c.decimals)), c.expected)
            << c.value << " with " << c.decimals;
    }
}

TEST(Format, FollowsPrintfConventionsWithWideStrings) {
    EXPECT_EQ(Text(Format(u"%.1f", 4.0)), u"4.0");
    EXPECT_EQ(Text(Format(u"%.1f", 4.5)), u"4.5");
    EXPECT_EQ(Text(Format(u"Final LAME CLI: %s", WideString())), u"Final LAME CLI: ");
    EXPECT_EQ(Text(Format(u"TRDEVTQ-%d", 1234)), u"TRDEVTQ-1234");
    EXPECT_EQ(Text(Format(u"%f", 0.1)), u"0.100000");
    EXPECT_EQ(Text(Format(u"%5d|%-5d|%05d|%+d", 42, 42, -42, 7)), u"   42|42   |-0042|+7");
    EXPECT_EQ(Text(Format(u"%x %X %#x %o", 255u, 255u, 255u, 8u)), u"ff FF 0xff 10");
    EXPECT_EQ(Text(Format(u"%d", int64_t{4294967297})), u"1");  // %d reads 32 bits
    EXPECT_EQ(Text(Format(u"%lld %I64d", int64_t{4294967297}, int64_t{-4294967297})),
              u"4294967297 -4294967297");
    // The argument's bits are read as unsigned, so -1 wraps to 2 to the power of 32, less 1.
    EXPECT_EQ(Text(Format(u"%u", -1)), u"4294967295");
    EXPECT_EQ(Text(Format(u"%s|%.2s|%4s", u"abc", u"abc", u"ab")), u"abc|ab|  ab");
    EXPECT_EQ(Text(Format(u"100%% %c", int{u'x'})), u"100% x");
    EXPECT_EQ(Text(Format(u"%e %g %g", 12345.678, 0.0001, 1e20)), u"1.234568e+04 0.0001 1e+20");
    EXPECT_EQ(Text(Format(u"%8.3f|%-8.2f|", -3.14159, 2.5)), u"  -3.142|2.50    |");
    EXPECT_EQ(Text(Format(u"%s", static_cast<const char16_t*>(nullptr))), u"(null)");
    EXPECT_EQ(Text(Format(u"%d %d", 1)), u"1 0");  // a missing argument reads as 0
    EXPECT_EQ(Text(Format(u"end %")), u"end ");
    // This overload writes its result into a string the caller already owns.
    WideString into;
    Format(into, u"%d-%s", 3, u"x");
    EXPECT_EQ(Text(into), u"3-x");
}

// The result is 5000 letters and two brackets. CharAt counts from 1, so the closing bracket is at
// 5002.
TEST(Format, LongResultsStillFitTheLargerBuffers) {
    const std::u16string long_text(5000, u'z');
    const WideString result = Format(u"<%s>", long_text.c_str());
    EXPECT_EQ(result.Length(), 5002);
    EXPECT_EQ(result.CharAt(1), u'<');
    EXPECT_EQ(result.CharAt(5002), u'>');
}

// The fallback differs from printf: a width on %d pads with zeros and counts the sign, so -5 under
// %3d is -05. Floats lose their trailing zeros and are not padded, so 2.04 under %5.1f is just 2.
// A malformed or unfinished specifier empties the whole text, including what came before it.
TEST(Format, FallbackFormatterTable) {
    struct Case {
        const char16_t* pattern;
        const char16_t* expected;
    } cases[] = {
        {u"%d|%5d|%3d", u"-12|00034|-05"},
        {u"%u %x %X", u"7 ff FF"},
        {u"%f %.2f %5.1f", u"0.5 1.25 2"},
        {u"%s%s!", u"ab!"},
        {u"100%%", u"100%"},
        {u"%ld", u"9"},
        {u"%1.2.3d", u""},
        {u"tail %", u""},
    };
    // Row i belongs to pattern i above, so the two tables must keep the same order and length.
    // Slots a pattern does not use are filled with 0.
    const FormatArgument argumentsFor[][3] = {
        {-12, 34, -5}, {7u, 255u, 255u}, {0.5, 1.254, 2.04}, {u"a", u"b", 0},
        {0, 0, 0},     {9, 0, 0},        {1, 0, 0},          {0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Text(FallbackFormat(cases[i].pattern, argumentsFor[i])), cases[i].expected) << i;
    }
}

// A host may switch the whole process to a locale whose decimal separator is a comma; the texts
// that reach the LAME command line must not follow it.
class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // A null name only asks for the current locale. The answer is copied into a string because
        // later setlocale calls may overwrite the memory it points to.
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previous_ = previous != nullptr ? previous : "C";
        // glibc's names, then the Windows runtime's.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252",
                                 "French_France.1252"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) return;
        }
        FAIL() << "no comma-decimal locale installed (scripts/install-packages.sh generates "
                  "de_DE.UTF-8)";
    }
    // GoogleTest calls this even when SetUp failed, so the locale does not leak into later tests.
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

  private:
    std::string previous_;
};

TEST_F(CommaLocale, NumberTextsKeepThePoint) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 4.5);
    // Without this check the test would pass under a point locale and prove nothing.
    ASSERT_STREQ(probe, "4,5") << "the locale is not in effect";
    EXPECT_EQ(Text(Format(u"-V %.1f", 4.5)), u"-V 4.5");
    EXPECT_EQ(Text(Format(u"%g|%e", 0.25, 1.5)), u"0.25|1.500000e+00");
    EXPECT_EQ(Text(FixedText(22.05, 2)), u"22.05");
    EXPECT_EQ(Text(FallbackFormat(u"%.1f", std::array<FormatArgument, 1>{4.5})), u"4.5");
}

}  // namespace
