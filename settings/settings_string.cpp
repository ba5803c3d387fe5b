/*
 * Splits an option string into two parallel lists of names and values, finds entries by position
 * or name, and turns value text into numbers. Parse appends one name and one value per option, so
 * an index means the same option in both lists, and Lookup and PairAt depend on that. The readers
 * and the bit-rate check keep no state and report no errors: unusable text reads as 0, and an
 * unknown bit rate becomes 160.
 */
#include "settings/settings_string.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "settings/bit_rate_tables.h"

namespace {

constexpr bool IsNameEnd(char16_t c) {
    return c == u'"' || c == u'=' || c == u' ';
}

}  // namespace

ParsedSettings Parse(const char16_t* text) {
    ParsedSettings parsed;
    if (text == nullptr) return parsed;
    const std::u16string_view s(text);
    const size_t end = s.size();
    size_t at = 0;
    while ((at = s.find(u'-', at)) != std::u16string_view::npos) {
        size_t nameStart = at + 1;
        if (nameStart < end && s[nameStart] == u'-') ++nameStart;
        size_t nameEnd = nameStart;
        while (nameEnd < end && !IsNameEnd(s[nameEnd])) ++nameEnd;
        // A dash with no name, as in "- 5", adds no entry. The new position may lie one past the
        // end, where find returns npos and the loop stops.
        if (nameEnd == nameStart) {
            at = nameEnd + 1;
            continue;
        }
        size_t valueAt = nameEnd;
        while (valueAt < end && (s[valueAt] == u' ' || s[valueAt] == u'=')) ++valueAt;
        std::u16string_view value;
        if (valueAt == end) {
            at = end;
        } else if (s[valueAt] == u'-') {
            // The dash belongs to the next option, so this one is a flag: "-a -5" gives the flags
            // a and 5, and a negative value has to be quoted.
            at = valueAt;
        } else if (s[valueAt] == u'"') {
            const size_t close = s.find(u'"', valueAt + 1);
            if (close == std::u16string_view::npos) {
                // Without a closing quote the value stays empty and the scan resumes behind the
                // opening one, so a later dash still starts an option.
                at = valueAt + 1;
            } else {
                value = s.substr(valueAt + 1, close - valueAt - 1);
                at = close + 1;
            }
        } else {
            const size_t space = std::min(s.find(u' ', valueAt), end);
            value = s.substr(valueAt, space - valueAt);
            at = space + 1;
        }
        parsed.names.Append(WideString(s.substr(nameStart, nameEnd - nameStart)));
        parsed.values.Append(WideString(value));
    }
    return parsed;
}

bool PairAt(const ParsedSettings& parsed, int64_t index, WideString& name, WideString& value) {
    const WideString* foundName = parsed.names.At(index);
    const WideString* foundValue = parsed.values.At(index);
    if (foundName == nullptr || foundValue == nullptr) {
        name.Clear();
        value.Clear();
        return false;
    }
    name = *foundName;
    value = *foundValue;
    return true;
}

bool Lookup(const ParsedSettings& parsed, const char16_t* name, WideString& value) {
    for (int64_t i = 0; i < parsed.names.Count(); ++i) {
        if (parsed.names.At(i)->EqualsIgnoreCase(name)) {
            // Unchecked, because both lists must have the same length, as Parse leaves them.
            value = *parsed.values.At(i);
            return true;
        }
    }
    value.Clear();
    return false;
}

bool Has(const ParsedSettings& parsed, const char16_t* name) {
    WideString ignored;
    return Lookup(parsed, name, ignored);
}

int32_t ReadInteger(const WideString& value) {
    std::u16string_view s = value.View();
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    const bool negative = !s.empty() && s.front() == u'-';
    if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) s.remove_prefix(1);
    // Unsigned arithmetic wraps where a signed 32-bit accumulator would overflow.
    uint32_t number = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') break;
        number = number * 10u + static_cast<uint32_t>(c - u'0');
    }
    // Negating while still unsigned keeps -2147483648 free of signed overflow.
    return static_cast<int32_t>(negative ? 0u - number : number);
}

double ReadDecimal(const WideString& value) {
    std::u16string_view s = value.View();
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    s = s.substr(0, s.find(u' '));
    if (!s.empty() && s.front() == u'+') s.remove_prefix(1);
    const bool negative = !s.empty() && s.front() == u'-';
    if (negative) s.remove_prefix(1);
    double whole = 0;
    size_t at = 0;
    for (; at < s.size() && s[at] >= u'0' && s[at] <= u'9'; ++at)
        whole = whole * 10 + (s[at] - u'0');
    double fraction = 0;
    if (at < s.size() && s[at] == u'.') {
        // Working from the last digit towards the point gives each digit its weight: for ".25", 5
        // / 10 = 0.5, then (2 + 0.5) / 10 = 0.25.
        for (size_t back = s.size(); back > at + 1; --back) {
            const char16_t c = s[back - 1];
            if (c < u'0' || c > u'9') break;
            fraction = (c - u'0' + fraction) / 10;
        }
    }
    const double result = whole + fraction;
    return negative ? -result : result;
}

int32_t CheckBitRate(int32_t kbps, uint32_t& rate) {
    static constexpr std::array<uint32_t, 6> kLowRates = {8000, 11025, 12000, 16000, 22050, 24000};
    static constexpr std::array<uint32_t, 3> kHighRates = {32000, 44100, 48000};
    auto contains = [](const auto& table, auto value) {
        return std::find(table.begin(), table.end(), value) != table.end();
    };
    if (!contains(kBitRates, kbps)) return 160;
    // Rates of 32 to 128 and 160 leave the sample rate alone; the others exist for one group of
    // rates, so 320 with 22050 moves it to 44100.
    if (kbps <= 24 || kbps == 144) {
        if (!contains(kLowRates, rate)) rate = 22050;
    } else if (kbps >= 192) {
        if (!contains(kHighRates, rate)) rate = 44100;
    }
    return kbps;
}
