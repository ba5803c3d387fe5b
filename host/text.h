#pragma once
// Text at the plug-in boundary is UTF-16; everything else in the host is UTF-8.
#include <string>
#include <string_view>

namespace host {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// Raw UTF-16LE bytes as the plug-in writes them to its logs.
std::string Utf16LeBytesToUtf8(std::string_view bytes);

}  // namespace host
