/*
 * Puts paths into the forms Windows' file calls accept, long or short, and falls back to the given
 * path when the system has no short one.
 */
#include "platform/paths.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr DWORD kShortPathBuffer = 1000;

}  // namespace

// Network paths keep their own form: the prefix for them is another one.
std::u16string LongPath(std::u16string_view path, int32_t limit) try {
    // This also catches a path that already has the long prefix, so it is not added twice.
    const bool network = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
    if (network || path.size() < static_cast<size_t>(limit < 0 ? 0 : limit))
        return std::u16string(path);
    // With a limit of 248, 247 characters stay unchanged and 248 get the prefix.
    return u"\\\\?\\" + std::u16string(path);
} catch (...) {
    return {};
}

std::u16string ShortPath(std::u16string_view path) try {
    const std::u16string full = LongPath(path, 248);
    wchar_t buffer[kShortPathBuffer];
    const DWORD length = ::GetShortPathNameW(Wide(full), buffer, kShortPathBuffer);
    // Zero means failure; a length of the buffer's size or more means it did not fit.
    if (length >= 1 && length < kShortPathBuffer) return FromWide(buffer, length);
    return std::u16string(path);
} catch (...) {
    return {};
}

char16_t PathSeparator() {
    return u'\\';
}

}  // namespace platform
