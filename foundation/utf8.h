#pragma once
// Conversions between the plug-in's UTF-16 text and the system's 8-bit text (UTF-8).
#include <string>
#include <string_view>

// Unpaired surrogates and invalid sequences become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
