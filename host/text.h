#pragma once
// Text at the plug-in boundary is UTF-16; everything else in the host is UTF-8. The conversions
// themselves are the plug-in's own (foundation/utf8.h), so both sides agree on every byte.
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Whether the bytes are well-formed UTF-8: exactly such text survives the trip through UTF-16.
bool IsUtf8(std::string_view bytes);
// Raw UTF-16LE bytes as the plug-in writes them to its logs.
std::string Utf16LeBytesToUtf8(std::string_view bytes);

// A UTF-8 name as the file library must be given it: a plain char name is read in the ANSI code
// page on Windows, which cannot spell every name a UTF-8 argument can.
std::filesystem::path FilePath(std::string_view utf8);

}  // namespace host
