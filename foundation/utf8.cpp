/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Each direction decodes a code
 * point from the input and hands it to the encoder for the other form. Malformed input is replaced
 * on the spot, so a conversion always runs to the end of its text and reports no error.
 */
#include "foundation/utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void PutUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void PutUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // Removing the offset leaves 20 bits, split ten and ten: U+1F600 becomes 0xF600, giving D83D
    // and DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// Decodes one sequence at text[at], advancing at; returns U+FFFD for anything malformed.
char32_t DecodeUtf8(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    // C0, C1 and F5 to FF begin no well-formed sequence, so they stand alone.
    int extra = lead >= 0xF0 && lead <= 0xF4  ? 3
                : lead >= 0xE0 && lead < 0xF0 ? 2
                : lead >= 0xC2 && lead < 0xE0 ? 1
                                              : -1;
    // The lead byte is already consumed here, so the caller's loop moves on even over garbage.
    if (extra < 0) return kReplacement;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t code = lead & (0x3F >> extra);
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    const int length = extra;
    for (; extra > 0; --extra) {
        // The offending byte is not consumed, so a valid character right after a truncated
        // sequence still decodes.
        if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (static_cast<uint8_t>(text[at++]) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and yields one
    // replacement for all three bytes.
    return code < minimum[length] || code > 0x10FFFF || surrogate ? kReplacement : code;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        const bool low = code >= 0xDC00 && code <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The increment consumes the low surrogate too; otherwise the next pass would see it
            // as unpaired.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (high || low) {
            code = kReplacement;
        }
        PutUtf8(out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) PutUtf16(out, DecodeUtf8(text, at));
    return out;
}
