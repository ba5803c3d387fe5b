/*
 * Converts between UTF-16 and the bytes of system names by hand, so that malformed input survives
 * instead of raising an error. TextFromNative asks WellFormed for one sequence at a time and turns
 * each byte that belongs to none into an escape unit above kEscapeBase. NativeText turns those
 * units back into the single bytes and encodes the rest through PutBytes.
 */
#include "platform/posix/native_text.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Also encodes a lone surrogate, in three bytes. U+20AC has extra 2: the lead is E0 | 2 = E2, then
// shifts 6 and 0 give 82 and AC.
void PutBytes(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const int extra = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    constexpr uint8_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[extra] | (code >> (6 * extra)));
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
        out += static_cast<char>(0x80 | ((code >> shift) & 0x3F));
}

// The length of the well-formed UTF-8 sequence at bytes[at] and its code, or 0 when there is none.
size_t WellFormed(std::string_view bytes, size_t at, char32_t& code) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF.
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead < 0xE0  ? 2
                          : lead >= 0xE0 && lead < 0xF0  ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms by the smallest code each length may carry: E0 80 AF decodes to 2F,
    // below 0x800.
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < minimum[length] || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string NativeText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // A low half can itself lie in the escape range, so the pair is consumed whole: D83D DCA9
        // becomes U+1F4A9, not a stray byte A9.
        if (IsHigh(unit) && at + 1 < text.size() && IsLow(text[at + 1])) {
            PutBytes(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[++at] - 0xDC00));
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out += static_cast<char>(unit - kEscapeBase);
        } else {
            PutBytes(out, unit);
        }
    }
    return out;
}

std::u16string TextFromNative(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const size_t length = WellFormed(bytes, at, code);
        if (length == 0) {
            // Only one byte is consumed, so the next gets its own chance: E2 41 becomes DCE2 and
            // then a plain "A".
            out += static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(bytes[at++]));
            continue;
        }
        at += length;
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace platform
