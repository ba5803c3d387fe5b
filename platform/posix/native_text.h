#pragma once
// The backend's one conversion between the plug-in's UTF-16 and the bytes of POSIX names and
// arguments. Nothing is lost either way: a lone surrogate keeps its three-byte form, except
// U+DC80..U+DCFF, which stand for single bytes that are not UTF-8 (as the reverse direction
// makes them), so a name read from the system comes back to the same bytes.
#include <string>
#include <string_view>

namespace platform {

std::string NativeText(std::u16string_view text);
std::u16string TextFromNative(std::string_view bytes);

}  // namespace platform
