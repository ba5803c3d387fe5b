/*
 * Converts and checks text through the plug-in's own UTF-8 and UTF-16 routines.
 */
#include "host/text.h"

#include <cstdint>

#include "foundation/utf8.h"

namespace host {

bool IsUtf8(std::string_view bytes) {
    return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Takes two bytes at a time, low byte first, so 41 00 becomes "A"; an odd last byte is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                       static_cast<uint8_t>(bytes[i + 1]) << 8);
    }
    return Utf16ToUtf8(units);
}

std::filesystem::path FilePath(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace host
