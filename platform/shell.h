#pragma once
// Documents opened as the user's desktop opens them.
#include <string_view>

namespace platform {

// Opens the file with its default program, in the file's own folder; false when nothing opened
// it (no such file, no program for its kind, or a system that opens no documents).
bool OpenDocument(std::u16string_view path);

}  // namespace platform
