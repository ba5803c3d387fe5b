#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u16string text;
    bool wellFormed;
};

const Utf8Case kUtf8Cases[] = {
    {"ASCII", "a\x7F", u"a\x7F", true},
    {"two-byte bounds", "\xC2\x80\xDF\xBF", u"\u0080\u07FF", true},
    {"three-byte bounds", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF", true},
    {"four-byte bounds", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF", true},
    {"lone continuation bytes",
     "\x80"
     "a\xBF",
     u"\uFFFD"
     "a\uFFFD",
     false},
    // C0 and C1 can begin nothing well-formed, so the byte after them is judged on its own.
    {"overlong two-byte lead", "\xC0\x80\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"overlong three-byte form", "\xE0\x80\x80", u"\uFFFD", false},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD", false},
    // F5 to FF begin no sequence at all: neither they nor what follows make a character.
    {"lead F5", "\xF5\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"lead F7 with three more", "\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead F8", "\xF8\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"lead FE", "\xFE\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"lead FF",
     "\xFF\xBF\xBF"
     "b",
     u"\uFFFD\uFFFD\uFFFD"
     "b",
     false},
    {"cut short inside the text",
     "\xE2\x82"
     "a",
     u"\uFFFD"
     "a",
     false},
    {"cut short at the end", "a\xF0\x9F\x8E", u"a\uFFFD", false},
};

TEST(Utf8, DecodesWellFormedTextAndReplacesEveryIllFormedSequence) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text) << c.what;
        // Callers tell text that is not UTF-8 by its round trip changing it.
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.bytes)) == c.bytes, c.wellFormed) << c.what;
    }
}

TEST(Utf8, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
        {std::u16string{0xD800, u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {std::u16string{0xDC00}, "\xEF\xBF\xBD"},
        {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{u'a', 0xDBFF}, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes);
}

}  // namespace
