/*
 * Rewrites plain number texts in the user's regional format. LocaleNumberFormatFrom builds a
 * format by asking a reader for each setting by name, with ReadLocaleText supplying them from the
 * registry; UserNumberFormat does this once and keeps the result. LocaliseNumber takes the minus
 * off, groups the integer digits, swaps the decimal point and puts the sign back in the chosen
 * form, and the display functions feed it text from IntegerText or FixedText.
 */
#include "foundation/locale_number.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/number_text.h"
#include "platform/registry.h"

namespace {

constexpr char16_t kInternationalKey[] = u"Control Panel\\International";

// The value's digits after an optional minus; fallback when there are none.
int32_t NegativeFormFrom(const WideString& text, int32_t fallback) {
    std::u16string_view s = text.View();
    const bool negative = !s.empty() && s.front() == u'-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.front() < u'0' || s.front() > u'9') return fallback;
    int32_t number = 0;
    // Past the few codes the system has, every value means the same default form.
    for (size_t at = 0; at < s.size() && at < 4 && s[at] >= u'0' && s[at] <= u'9'; ++at)
        number = number * 10 + (s[at] - u'0');
    return negative ? -number : number;
}

// A sign or separator as the system keeps it; a missing one keeps its default.
void TakeSign(const WideString& text, WideString& sign) {
    if (!text.IsEmpty()) sign = text.Substring(1, std::min(text.Length(), kLocaleSignUnits));
}

std::u16string GroupedInteger(std::u16string_view digits, const LocaleNumberFormat& format) {
    std::u16string grouped;
    size_t group = 3;
    size_t inGroup = 0;
    // Works from the last digit to the first and adds a separator only when another digit follows,
    // so 123 gets none. With a comma, 1234567 becomes 1,234,567, or 12,34,567 when the group size
    // drops to 2 after the first separator.
    for (size_t left = digits.size(); left > 0; --left) {
        if (inGroup == group) {
            grouped.insert(0, format.groupSeparator.View());
            inGroup = 0;
            if (format.groupsOfTwoAfterFirst) group = 2;
        }
        grouped.insert(grouped.begin(), digits[left - 1]);
        ++inGroup;
    }
    return grouped;
}

std::u16string WithNegativeForm(const std::u16string& number, const LocaleNumberFormat& format) {
    const std::u16string sign(format.negativeSign.View());
    switch (format.negativeForm) {
        case 0:
            return u"(" + number + u")";
        case 2:
            return sign + u" " + number;
        case 3:
            return number + sign;
        case 4:
            return number + u" " + sign;
        // Form 1 lands here, as does a code outside 0 to 4.
        default:
            return sign + number;
    }
}

}  // namespace

LocaleNumberFormat LocaleNumberFormatFrom(
    const std::function<WideString(const char16_t* name)>& read) {
    LocaleNumberFormat format;
    format.negativeForm = NegativeFormFrom(read(u"iNegNumber"), format.negativeForm);
    // Only this exact grouping text turns on groups of two; another value, or a missing one, means
    // threes throughout.
    format.groupsOfTwoAfterFirst = read(u"sGrouping").Equals(u"3;2;0");
    TakeSign(read(u"sNegativeSign"), format.negativeSign);
    TakeSign(read(u"sPositiveSign"), format.positiveSign);
    TakeSign(read(u"sThousand"), format.groupSeparator);
    TakeSign(read(u"sDecimal"), format.decimalSeparator);
    return format;
}

WideString ReadLocaleText(const char16_t* name) {
    const platform::RegistryKey key =
        platform::OpenKey(platform::RegistryRoot::CurrentUser, kInternationalKey,
                          platform::RegistryAccess::Query);
    return WideString(platform::ReadText(key, name).value_or(std::u16string()));
}

LocaleNumberFormat ReadLocaleNumberFormat() {
    return LocaleNumberFormatFrom(ReadLocaleText);
}

const LocaleNumberFormat& UserNumberFormat() {
    // Initialised on the first call, and only once even with several threads, so later changes to
    // the settings do not reach this format.
    static const LocaleNumberFormat format = ReadLocaleNumberFormat();
    return format;
}

WideString LocaliseNumber(const WideString& text, const LocaleNumberFormat& format) {
    std::u16string_view s = text.View();
    const bool negative = !s.empty() && s.front() == u'-';
    if (negative) s.remove_prefix(1);
    const size_t point = s.find(u'.');
    // Without a point, find gives npos and substr takes the whole text. With form 0, a comma for
    // groups and a point for decimals, -1234.5 becomes (1,234.5).
    std::u16string number = GroupedInteger(s.substr(0, point), format);
    if (point != std::u16string_view::npos) {
        number.append(format.decimalSeparator.View());
        number.append(s.substr(point + 1));
    }
    if (negative) return WideString(WithNegativeForm(number, format));
    // Zero counts as positive here, so it too gets the positive sign when one is set.
    return WideString(std::u16string(format.positiveSign.View()) + number);
}

WideString IntegerDisplay(int64_t value, const LocaleNumberFormat& format) {
    return LocaliseNumber(IntegerText(value), format);
}

WideString DecimalDisplay(double value, const LocaleNumberFormat& format) {
    // FixedText drops trailing zeros, so 2.0 shows as 2, while 1234.56 is rounded to 1234.6 before
    // grouping.
    return LocaliseNumber(FixedText(value, 1), format);
}

WideString LocaliseNumber(const WideString& text) {
    return LocaliseNumber(text, UserNumberFormat());
}

WideString IntegerDisplay(int64_t value) {
    return IntegerDisplay(value, UserNumberFormat());
}

WideString DecimalDisplay(double value) {
    return DecimalDisplay(value, UserNumberFormat());
}
