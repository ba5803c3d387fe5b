#include "platform/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

namespace {

// Blocks SIGPIPE for the calling thread while it lives; a SIGPIPE raised by a write in between
// is consumed unless one was already pending before, so the process never sees it.
class SigpipeGuard {
  public:
    SigpipeGuard() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &oldMask_);
    }
    ~SigpipeGuard() {
        if (broken_ && !wasPending_) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;
    void MarkBroken() { broken_ = true; }

  private:
    sigset_t pipeSet_;
    sigset_t oldMask_;
    bool wasPending_ = false;
    bool broken_ = false;
};

}  // namespace

NativeHandle OpenFile(const std::string& path, FileAccess access, FileDisposition disposition) {
    int flags = O_CLOEXEC | (access == FileAccess::Write ? O_WRONLY : O_RDONLY);
    if (disposition == FileDisposition::CreateAlways) flags |= O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidHandle : fd;
}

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
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return true;
}

void CloseHandle(NativeHandle handle) {
    if (IsValidHandle(handle)) ::close(static_cast<int>(handle));
}

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

const char16_t* CurrentFolderPrefix() {
    return u"./";
}

}  // namespace platform
