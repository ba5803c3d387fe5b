/*
 * Writes numbers as digits without touching the locale. UnsignedText does the decimal conversion,
 * and IntegerText and FixedText add sign and point around its digits.
 */
#include "foundation/number_text.h"

#include <cmath>
#include <limits>
#include <string>

WideString UnsignedText(uint64_t value) {
    char16_t digits[24];
    char16_t* at = digits + 23;
    *at = 0;
    // The digits come out last first, so the buffer fills from its end; testing after the step
    // makes 0 print as one digit.
    do {
        *--at = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return WideString(at);
}

WideString IntegerText(int64_t value) {
    // The magnitude of the most negative value only fits unsigned.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    WideString text = UnsignedText(magnitude);
    if (value < 0) text.Insert(u"-", 1);
    return text;
}

WideString HexText(uint64_t value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t digits[17];
    for (int i = 15; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 15];
    digits[16] = 0;
    // All 16 digits are written above and the leading zeros skipped here; stopping at 15 keeps the
    // last one, so 0 gives "0".
    int first = 0;
    while (first < 15 && digits[first] == u'0') ++first;
    return WideString(digits + first);
}

namespace {

// Saturates instead of overflowing for magnitudes beyond 64 bits; NaN gives 0.
uint64_t TruncateToUnsigned(double value) {
    if (!(value > 0)) return 0;
    // As a double the constant rounds to 2 to the 64th, so a value that gets past this test fits
    // the cast.
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

}  // namespace

WideString FixedText(double value, int32_t decimals) {
    decimals = decimals < 0 ? 0 : decimals;
    double magnitude = std::fabs(value);
    // For 0.05 with 2 decimals, 1.05 * 100 + 0.49 truncates to 105, and the text 1.05 becomes 0.05
    // once its first digit is lowered.
    const bool belowOne = magnitude < 1.0;
    // The added 1 gives the text a leading digit; it is taken off again below.
    if (belowOne) magnitude += 1.0;
    double scale = 1.0;
    for (int32_t i = 0; i < decimals; ++i) scale *= 10.0;
    std::u16string text(UnsignedText(TruncateToUnsigned(magnitude * scale + 0.49)).View());
    if (text.size() <= static_cast<size_t>(decimals))
        text.insert(0, decimals + 1 - text.size(), u'0');
    // The point goes in even with 0 decimals: it stops the removal of zeros below, so 100 does not
    // shrink to 1.
    text.insert(text.size() - decimals, 1, u'.');
    if (belowOne && text.size() > 1) --text[0];
    if (value < 0) text.insert(0, 1, u'-');
    while (text.back() == u'0') text.pop_back();
    if (text.back() == u'.') text.pop_back();
    return WideString(std::u16string_view(text));
}
