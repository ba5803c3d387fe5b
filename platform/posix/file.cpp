/*
 * Opens, reads and writes POSIX descriptors carried as NativeHandle, and tests whether a path
 * names a program. Paths go through NativeText first, and an exception there becomes an ordinary
 * failure result. An open, read or write that a signal interrupts is repeated, so callers do not
 * have to handle EINTR.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_text.h"
#include "platform/posix/sigpipe_guard.h"

namespace platform {

NativeHandle OpenFile(std::u16string_view path, FileAccess access,
                      FileDisposition disposition) try {
    const std::string name = NativeText(path);
    int flags = O_CLOEXEC | (access == FileAccess::Write ? O_WRONLY : O_RDONLY);
    if (disposition == FileDisposition::CreateAlways) flags |= O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidHandle : fd;
} catch (...) {
    // No memory for the name: nothing was opened.
    return kInvalidHandle;
}

// One read may return less than count; for a nonzero count, 0 means end of file and -1 a failure.
int64_t ReadHandle(NativeHandle handle, void* buffer, size_t count) {
    if (!IsValidHandle(handle)) return -1;
    ssize_t got;
    do {
        got = ::read(static_cast<int>(handle), buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool WriteHandle(NativeHandle handle, const void* data, size_t count) {
    if (!IsValidHandle(handle)) return false;
    SigpipeGuard guard;
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t wrote = ::write(static_cast<int>(handle), bytes, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (errno == EPIPE) guard.MarkBroken();
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next turn sends the remaining
        // 6.
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return true;
}

bool IsExecutableFile(std::u16string_view path) try {
    const std::string name = NativeText(path);
    struct stat info;
    // Directories usually carry execute permission too, so X_OK alone would accept them.
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.c_str(), X_OK) == 0;
} catch (...) {
    return false;
}

const char16_t* CurrentFolderPrefix() {
    return u"./";
}

}  // namespace platform
