#pragma once
// Anonymous pipes whose ends are not inherited by child processes.
#include <cstddef>
#include <cstdint>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/status.h"

namespace platform {

// The two new ends belong to the caller.
Status CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd);
// Bytes waiting in the pipe without blocking; -1 when the handle cannot be asked.
int64_t BytesWaiting(NativeHandle readEnd);

// A second handle of the same pipe end, owned by the caller; kInvalidHandle on failure.
NativeHandle DuplicateHandle(NativeHandle handle);

enum class PipeWait { Readable, Stopped, TimedOut };

// Waits at most milliseconds until readEnd is readable (data waiting, or every writer gone, or a
// failure that the next read reports) or stop is signalled; Readable wins when both are. A
// backend whose system cannot wait on a pipe looks at it in short steps. An invalid readEnd
// only waits for stop.
PipeWait WaitReadableOrStop(NativeHandle readEnd, const NativeEvent& stop, uint32_t milliseconds);

enum class PipeWrite { Written, Failed, Stalled };

// Writes all count bytes, continuing after partial writes, so a reader that takes its input
// slowly but steadily is waited for. Stalled when no byte could be written for
// stallMilliseconds; Failed when the reader has gone or the handle is bad. Writes to writeEnd
// never block the caller from then on.
PipeWrite WritePipe(NativeHandle writeEnd, const void* data, size_t count,
                    uint32_t stallMilliseconds);

}  // namespace platform
