#include "platform/status.h"

#include <cerrno>
#include <system_error>

#include "platform/posix/native_text.h"

namespace platform {

Status StatusFromError(int64_t code) {
    if (code == 0) return {};
    try {
        return {code, TextFromNative(std::generic_category().message(static_cast<int>(code)))};
    } catch (...) {
        // Out of memory for the words: the number alone still tells what failed.
        return {code, {}};
    }
}

Status LastErrorStatus() {
    return StatusFromError(errno);
}

}  // namespace platform
