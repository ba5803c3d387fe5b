// POSIX form of waiting for the stop signals and of ending the plug-in's children.
#include "host/os_signals.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/os.h"

namespace host::os {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

int PollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
    int ready;
    do {
        ready = poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

// The parent of a process that has not ended yet, -1 otherwise. The name in /proc/PID/stat may
// hold any byte, ")" too, so the fields are read after its last ")".
int RunningParentOf(int pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) return -1;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char* nameEnd = std::strrchr(text, ')');
    char state = 0;
    int parent = -1;
    if (nameEnd == nullptr || std::sscanf(nameEnd + 1, " %c %d", &state, &parent) != 2) return -1;
    return state == 'Z' || state == 'X' ? -1 : parent;
}

std::vector<int> RunningChildren() {
    std::vector<int> children;
    DIR* folder = opendir("/proc");
    if (folder == nullptr) return children;
    const int self = getpid();
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && RunningParentOf(static_cast<int>(pid)) == self) {
            children.push_back(static_cast<int>(pid));
        }
    }
    closedir(folder);
    return children;
}

FileDescriptor PinProcess(int pid) {
#ifdef SYS_pidfd_open
    return FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return FileDescriptor();
#endif
}

bool KillPinned(int pidfd) {
#ifdef SYS_pidfd_send_signal
    return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
#else
    (void)pidfd;
    return false;
#endif
}

}  // namespace

struct StopSignals::State {
    sigset_t savedMask;
    FileDescriptor signals;
    FileDescriptor cancel;
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &state_->savedMask);
    state_->signals = FileDescriptor(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    state_->cancel = FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

StopSignals::~StopSignals() {
    // Restoring the mask with one still pending would let it end the program after all.
    Discard();
    pthread_sigmask(SIG_SETMASK, &state_->savedMask, nullptr);
}

int StopSignals::WaitPending(int timeoutMs) const {
    pollfd fds[2] = {{state_->signals.Get(), POLLIN, 0}, {state_->cancel.Get(), POLLIN, 0}};
    // Without a signal descriptor only the pending set tells, so it is looked at often.
    const bool blind = !state_->signals.IsOpen();
    PollRetrying(fds, 2, blind && (timeoutMs < 0 || timeoutMs > 50) ? 50 : timeoutMs);
    if ((fds[1].revents & POLLIN) != 0) return -1;
    return Pending();
}

int StopSignals::Pending() const {
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (const int signal : kStopSignals) {
        if (sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

void StopSignals::Discard() const {
    const sigset_t set = StopSet();
    const timespec none{};
    while (sigtimedwait(&set, nullptr, &none) > 0) {
    }
}

void StopSignals::Cancel() const {
    const uint64_t one = 1;
    // An eventfd refuses a write only on overflow, when it has been signalled already.
    [[maybe_unused]] const ssize_t written = write(state_->cancel.Get(), &one, sizeof one);
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

void KillOwnChildren(int timeoutMs) {
    std::vector<FileDescriptor> killed;
    const int self = getpid();
    for (const int pid : RunningChildren()) {
        FileDescriptor pinned = PinProcess(pid);
        // Checked once pinned: before, the number could have passed to another program.
        if (pinned.IsOpen() && RunningParentOf(pid) == self && KillPinned(pinned.Get())) {
            killed.push_back(std::move(pinned));
        }
    }
    for (const FileDescriptor& child : killed) {
        pollfd fd{child.Get(), POLLIN, 0};
        PollRetrying(&fd, 1, timeoutMs);
    }
}

}  // namespace host::os
