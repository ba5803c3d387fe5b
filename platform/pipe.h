#pragma once
// Anonymous pipes whose ends are not inherited by child processes.
#include <cstdint>

#include "platform/handle.h"

namespace platform {

bool CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd);
// Bytes waiting in the pipe without blocking; -1 when the handle cannot be asked.
int64_t BytesWaiting(NativeHandle readEnd);

}  // namespace platform

namespace platform {

// A second handle of the same pipe end, owned by the caller; kInvalidHandle on failure.
NativeHandle DuplicateHandle(NativeHandle handle);

}  // namespace platform
