#pragma once
// Numbers shown in the user's own format: group and decimal separators, the negative form and
// the positive sign, as the user's International settings give them.
#include <cstdint>
#include <functional>

#include "foundation/wide_string.h"

// The user's number format. The defaults are what a missing setting stands for.
struct LocaleNumberFormat {
    int32_t negativeForm = 1;             // the system's negative-number codes 0 to 4
    bool groupsOfTwoAfterFirst = false;   // grouping "3;2;0": 10,00,000 rather than 1,000,000
    WideString negativeSign = u"-";
    WideString positiveSign;
    WideString groupSeparator;
    WideString decimalSeparator = u".";
};

// The longest sign or separator kept; the system allows no more.
inline constexpr int32_t kLocaleSignUnits = 5;

// The format made from the named values that read gives (empty for a missing one).
LocaleNumberFormat LocaleNumberFormatFrom(
    const std::function<WideString(const char16_t* name)>& read);
// The text of one string value of the user's International settings, empty when missing.
WideString ReadLocaleText(const char16_t* name);
// The user's format as it is now; UserNumberFormat() keeps the first one read for the process.
LocaleNumberFormat ReadLocaleNumberFormat();
const LocaleNumberFormat& UserNumberFormat();

// Rewrites a number text with '.' as its point and an optional leading '-' (as IntegerText and
// FixedText write them) in the given format.
WideString LocaliseNumber(const WideString& text, const LocaleNumberFormat& format);
WideString IntegerDisplay(int64_t value, const LocaleNumberFormat& format);
// With one decimal, rounded as FixedText rounds.
WideString DecimalDisplay(double value, const LocaleNumberFormat& format);

// The same in the user's format.
WideString LocaliseNumber(const WideString& text);
WideString IntegerDisplay(int64_t value);
WideString DecimalDisplay(double value);
