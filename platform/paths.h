#pragma once
// Path forms the system may need beyond the name it was given, and the separator of its paths.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The form of path that opens it even when it is longer than limit characters (a long-path
// prefix where the system needs one); a backend without such a limit returns the path as is.
// Empty when there is no such form.
std::u16string LongPath(std::u16string_view path, int32_t limit);
// The form of an existing path that a program with short-name limits can be handed (8.3 names
// where the system has them); as is where it has none.
std::u16string ShortPath(std::u16string_view path);
// What separates the folders of a path.
char16_t PathSeparator();

}  // namespace platform
