#include "platform/handle.h"

#include <unistd.h>

#include <climits>

namespace platform {

bool IsValidHandle(NativeHandle handle) {
    return handle >= 0 && handle <= INT_MAX;
}

void CloseHandle(NativeHandle handle) {
    if (IsValidHandle(handle)) ::close(static_cast<int>(handle));
}

NativeHandle HandleFromLogWord(uint64_t word) {
    // A descriptor is a small non-negative int; any other word, "no log" included, names none.
    return word <= static_cast<uint64_t>(INT_MAX) && word != 0 ? static_cast<NativeHandle>(word)
                                                               : kInvalidHandle;
}

}  // namespace platform
