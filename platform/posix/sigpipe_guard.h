#pragma once
// Writes into a pipe whose reader has gone must fail, never end the process: a library may not
// change the process's SIGPIPE disposition, so the writing thread blocks the signal around the
// write and consumes the one the write raised.
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace platform {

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

}  // namespace platform
