#include "platform/pipe.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "platform/win32/event_state.h"

namespace platform {

namespace {

// An anonymous pipe cannot be waited on, so a wait looks at it in steps this long.
constexpr uint32_t kPipeLookMilliseconds = 5;
// A write larger than the pipe's buffer never fits into a non-blocking pipe at once.
constexpr DWORD kLargestPipeWrite = 4096;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// A millisecond's pause while the reader makes room. Sleep(1) lasts a whole scheduler tick
// (15.6 ms by default), in which LAME empties the 4 KB pipe many times over and then waits;
// a high-resolution timer keeps the writer in step without raising the system's tick rate.
class PipePause {
  public:
    PipePause()
        : timer_(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS)) {}
    ~PipePause() {
        if (timer_ != nullptr) ::CloseHandle(timer_);
    }
    PipePause(const PipePause&) = delete;
    PipePause& operator=(const PipePause&) = delete;

    void Wait() {
        LARGE_INTEGER due;
        due.QuadPart = -10000;  // 1 ms from now, in 100 ns units
        if (timer_ != nullptr && ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
            ::WaitForSingleObject(timer_, INFINITE);
        } else {
            ::Sleep(1);
        }
    }

  private:
    HANDLE timer_;
};

HANDLE AsHandle(NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A pipe whose reader has gone, or any other failure, is left for the next read to report.
bool LooksReadable(NativeHandle readEnd) {
    DWORD waiting = 0;
    return !::PeekNamedPipe(AsHandle(readEnd), nullptr, 0, nullptr, &waiting, nullptr) ||
           waiting > 0;
}

}  // namespace

Status CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd) {
    HANDLE read = nullptr, write = nullptr;
    // No security attributes: neither end is inheritable until one is duplicated for a child.
    if (!::CreatePipe(&read, &write, nullptr, 0)) return LastErrorStatus();
    readEnd = reinterpret_cast<NativeHandle>(read);
    writeEnd = reinterpret_cast<NativeHandle>(write);
    return {};
}

int64_t BytesWaiting(NativeHandle readEnd) {
    if (!IsValidHandle(readEnd)) return -1;
    DWORD waiting = 0;
    if (!::PeekNamedPipe(AsHandle(readEnd), nullptr, 0, nullptr, &waiting, nullptr)) return -1;
    return waiting;
}

NativeHandle DuplicateHandle(NativeHandle handle) {
    if (!IsValidHandle(handle)) return kInvalidHandle;
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, AsHandle(handle), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return kInvalidHandle;
    return reinterpret_cast<NativeHandle>(copy);
}

PipeWait WaitReadableOrStop(NativeHandle readEnd, const NativeEvent& stop, uint32_t milliseconds) {
    const HANDLE stopHandle = stop.BackendState().handle;
    if (!IsValidHandle(readEnd))
        return ::WaitForSingleObject(stopHandle, milliseconds) == WAIT_OBJECT_0
                   ? PipeWait::Stopped
                   : PipeWait::TimedOut;
    const uint32_t started = TickCount();
    for (;;) {
        if (LooksReadable(readEnd)) return PipeWait::Readable;
        const uint32_t waited = TickCount() - started;
        if (waited >= milliseconds) return PipeWait::TimedOut;
        const uint32_t step = std::min(kPipeLookMilliseconds, milliseconds - waited);
        if (::WaitForSingleObject(stopHandle, step) == WAIT_OBJECT_0)
            return LooksReadable(readEnd) ? PipeWait::Readable : PipeWait::Stopped;
    }
}

PipeWrite WritePipe(NativeHandle writeEnd, const void* data, size_t count,
                    uint32_t stallMilliseconds) {
    if (!IsValidHandle(writeEnd)) return PipeWrite::Failed;
    // A blocking write into a full pipe would never come back to watch the clock.
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(AsHandle(writeEnd), &mode, nullptr, nullptr))
        return PipeWrite::Failed;
    const auto* bytes = static_cast<const char*>(data);
    uint32_t progressed = TickCount();
    std::optional<PipePause> pause;
    while (count > 0) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, kLargestPipeWrite));
        if (!::WriteFile(AsHandle(writeEnd), bytes, chunk, &wrote, nullptr))
            return PipeWrite::Failed;
        if (wrote > 0) {
            bytes += wrote;
            count -= wrote;
            progressed = TickCount();
            continue;
        }
        if (TickCount() - progressed >= stallMilliseconds) return PipeWrite::Stalled;
        if (!pause) pause.emplace();
        pause->Wait();
    }
    return PipeWrite::Written;
}

}  // namespace platform
