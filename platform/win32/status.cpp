#include "platform/status.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

Status StatusFromError(int64_t code) {
    if (code == 0) return {};
    try {
        wchar_t* words = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
        std::u16string message = length > 0 ? FromWide(words, length) : std::u16string();
        ::LocalFree(words);
        // The system's words end with a line break, which would split an error line.
        while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' ||
                                    message.back() == u' ' || message.back() == u'.'))
            message.pop_back();
        return {code, std::move(message)};
    } catch (...) {
        // Out of memory for the words: the number alone still tells what failed.
        return {code, {}};
    }
}

Status LastErrorStatus() {
    return StatusFromError(::GetLastError());
}

}  // namespace platform
