#include "platform/handle.h"

#include <windows.h>

namespace platform {

bool IsValidHandle(NativeHandle handle) {
    return handle != 0 && handle != reinterpret_cast<NativeHandle>(INVALID_HANDLE_VALUE);
}

void CloseHandle(NativeHandle handle) {
    if (IsValidHandle(handle)) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

NativeHandle HandleFromLogWord(uint64_t word) {
    // Handle values are sign-extended 32-bit numbers, so that 32- and 64-bit processes can share
    // them; a word that is not one names no handle.
    const auto value = static_cast<int64_t>(word);
    if (value != static_cast<int32_t>(value)) return kInvalidHandle;
    const auto handle = static_cast<NativeHandle>(value);
    return IsValidHandle(handle) ? handle : kInvalidHandle;
}

}  // namespace platform
