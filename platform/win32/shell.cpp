#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

bool OpenDocument(std::u16string_view path) try {
    const std::u16string file(path);
    const size_t separator = file.find_last_of(u"\\/");
    // The document's own folder, so that what opens it finds the files beside it.
    const std::u16string folder = separator == std::u16string::npos ? file
                                                                    : file.substr(0, separator + 1);
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, nullptr, Wide(file), nullptr, Wide(folder), SW_SHOWDEFAULT);
    // Results up to 32 are the shell's error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
} catch (...) {
    return false;
}

}  // namespace platform
