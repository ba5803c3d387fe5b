/*
 * Creates pipes and moves data through them without letting a silent peer block the caller
 * forever. WritePipe makes its end non-blocking and alternates between writing and AwaitWritable,
 * while WaitReadableOrStop polls a read end together with a stop event. Both rely on PollFor for
 * the waiting.
 */
#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/event_state.h"
#include "platform/posix/sigpipe_guard.h"

namespace platform {

namespace {

// The flag belongs to the open file description, so duplicates of the descriptor become
// non-blocking too, and it stays set afterwards.
bool MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return (flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// True when fd takes bytes again within milliseconds.
bool AwaitWritable(int fd, uint32_t milliseconds) {
    pollfd descriptor{fd, POLLOUT, 0};
    // An error or hang-up is left for the next write to report.
    return PollFor(&descriptor, 1, milliseconds) > 0;
}

}  // namespace

Status CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return LastErrorStatus();
    readEnd = fds[0];
    writeEnd = fds[1];
    return {};
}

int64_t BytesWaiting(NativeHandle readEnd) {
    if (!IsValidHandle(readEnd)) return -1;
    int waiting = 0;
    if (::ioctl(static_cast<int>(readEnd), FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

NativeHandle DuplicateHandle(NativeHandle handle) {
    if (!IsValidHandle(handle)) return kInvalidHandle;
    // The minimum of 3 keeps the copy off the standard descriptors 0 to 2, even when one of those
    // is closed.
    const int copy = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 3);
    return copy < 0 ? kInvalidHandle : copy;
}

PipeWait WaitReadableOrStop(NativeHandle readEnd, const NativeEvent& stop, uint32_t milliseconds) {
    const bool valid = IsValidHandle(readEnd);
    // The stop event comes first so that an invalid read end can be left out by polling one entry.
    pollfd fds[2] = {{stop.BackendState().descriptor, POLLIN, 0},
                     {valid ? static_cast<int>(readEnd) : -1, POLLIN, 0}};
    if (PollFor(fds, valid ? 2 : 1, milliseconds) <= 0) return PipeWait::TimedOut;
    // Any event counts, a hang-up included, so the caller's next read finds the end of the data.
    // When both are ready, the pipe wins over the stop.
    if (valid && fds[1].revents != 0) return PipeWait::Readable;
    return PipeWait::Stopped;
}

PipeWrite WritePipe(NativeHandle writeEnd, const void* data, size_t count,
                    uint32_t stallMilliseconds) {
    if (!IsValidHandle(writeEnd)) return PipeWrite::Failed;
    const int fd = static_cast<int>(writeEnd);
    // Only a non-blocking end lets a write that fills the pipe come back to watch the clock.
    if (!MakeNonBlocking(fd)) return PipeWrite::Failed;
    SigpipeGuard guard;
    const auto* bytes = static_cast<const char*>(data);
    // The limit runs from the last progress, not from the start: with 1000 ms, a reader that makes
    // room every 900 ms never causes a stall.
    uint32_t progressed = TickCount();
    while (count > 0) {
        const ssize_t wrote = ::write(fd, bytes, count);
        if (wrote > 0) {
            bytes += wrote;
            count -= static_cast<size_t>(wrote);
            progressed = TickCount();
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) {
            // Unsigned subtraction stays right when the tick count wraps: 5 - 0xFFFFFFFB is 10.
            const uint32_t waited = TickCount() - progressed;
            if (waited >= stallMilliseconds) return PipeWrite::Stalled;
            AwaitWritable(fd, stallMilliseconds - waited);
            continue;
        }
        if (wrote < 0 && errno == EPIPE) guard.MarkBroken();
        // As with a stall, earlier bytes may already be in the pipe, and the caller is not told
        // how many.
        return PipeWrite::Failed;
    }
    return PipeWrite::Written;
}

}  // namespace platform
