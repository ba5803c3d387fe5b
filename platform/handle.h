#pragma once
// Native handles as the plug-in stores them: a POSIX file descriptor in a 64-bit word.
// The host contract marks "no handle" with 0 or with all ones; internally kInvalidHandle (-1,
// all ones) is the closed state.
#include <cstdint>

namespace platform {

using NativeHandle = int64_t;
inline constexpr NativeHandle kInvalidHandle = -1;

// The host's log words: 0 and all ones disable the log.
constexpr bool IsUsableLogHandle(uint64_t word) {
    return word != 0 && word != ~uint64_t{0};
}
constexpr bool IsValidHandle(NativeHandle handle) {
    return handle >= 0 && handle <= INT32_MAX;
}

}  // namespace platform
