#include "platform/pipe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool CreatePipe(NativeHandle& readEnd, NativeHandle& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

int64_t BytesWaiting(NativeHandle readEnd) {
    if (!IsValidHandle(readEnd)) return -1;
    int waiting = 0;
    if (::ioctl(static_cast<int>(readEnd), FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

}  // namespace platform

namespace platform {

NativeHandle DuplicateHandle(NativeHandle handle) {
    if (!IsValidHandle(handle)) return kInvalidHandle;
    const int copy = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 3);
    return copy < 0 ? kInvalidHandle : copy;
}

}  // namespace platform
