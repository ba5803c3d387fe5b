#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform/clock.h"
#include "platform/posix/command_line_split.h"
#include "platform/posix/native_text.h"

extern char** environ;

namespace platform {

namespace {

// Closes a spawn attribute set or file-action list on every path out.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void RouteStandardHandle(posix_spawn_file_actions_t& actions, NativeHandle handle, int target,
                         int nullFlags) {
    if (IsValidHandle(handle)) {
        posix_spawn_file_actions_adddup2(&actions, static_cast<int>(handle), target);
    } else {
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", nullFlags, 0);
    }
}

int OpenPidDescriptor(int pid) {
#ifdef SYS_pidfd_open
    const long descriptor = ::syscall(SYS_pidfd_open, pid, 0);
    return descriptor < 0 ? -1 : static_cast<int>(descriptor);
#else
    (void)pid;
    return -1;
#endif
}

// True when the child has ended and is reaped; end tells how, where anyone can know.
bool Reaped(int pid, ProcessEnd& end) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == ECHILD) {
        end = {ProcessEnd::Kind::Unknown, 0};
        return true;
    }
    if (got != pid) return false;
    if (WIFSIGNALED(status)) {
        end = {ProcessEnd::Kind::Signalled, WTERMSIG(status)};
    } else {
        end = {ProcessEnd::Kind::Exited, WEXITSTATUS(status)};
    }
    return true;
}

bool Reaped(int pid) {
    ProcessEnd ignored;
    return Reaped(pid, ignored);
}

// A killed child leaves at once unless the kernel holds it in an uninterruptible wait.
constexpr uint32_t kTerminateWaitMilliseconds = 5000;

// Children let go of while still running. They are never killed; each later start or release
// reaps those that have ended, so none stays a zombie for long. No thread waits for them: the
// library may be unloaded while they run.
class PendingChildren {
  public:
    void Add(int pid) {
        std::lock_guard<std::mutex> hold(lock_);
        pids_.push_back(pid);
    }
    void ReapEnded() {
        std::lock_guard<std::mutex> hold(lock_);
        std::erase_if(pids_, [](int pid) { return Reaped(pid); });
    }

  private:
    std::mutex lock_;
    std::vector<int> pids_;
};

PendingChildren pendingChildren;

}  // namespace

struct ChildProcess::State {
    int pid = -1;
    int pidDescriptor = -1;
    bool exited = false;
    ProcessEnd end;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    Release();
}

Status ChildProcess::Start(const ProcessStart& start) {
    try {
        return Spawn(start);
    } catch (...) {
        // Only memory for the arguments can run out here.
        return StatusFromError(ENOMEM);
    }
}

Status ChildProcess::Spawn(const ProcessStart& start) {
    Release();
    pendingChildren.ReapEnded();
    const auto arguments = CommandLineArguments(start.commandLine, start.outputName);
    if (!arguments) return StatusFromError(EINVAL);
    SpawnSetup setup;
    RouteStandardHandle(setup.actions, start.standardInput, 0, O_RDONLY);
    RouteStandardHandle(setup.actions, start.standardOutput, 1, O_WRONLY);
    RouteStandardHandle(setup.actions, start.standardError, 2, O_WRONLY);
    // The host may hold descriptors without close-on-exec; the encoder inherits none of them.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // A host that ignores SIGPIPE or blocks signals must not pass that on to the encoder.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // A group of its own: a stand-in script or wrapper may run children that must end with it.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const std::string program = NativeText(start.program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : *arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool bare = program.find('/') == std::string::npos;
    const int failed = bare ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                           argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                          argv.data(), environ);
    if (failed != 0) return StatusFromError(failed);
    *state_ = State{pid, OpenPidDescriptor(pid), false, {}};
    return {};
}

void ChildProcess::SetPriority(ProcessPriority priority) {
    if (state_->pid <= 0) return;
    switch (priority) {
        case ProcessPriority::Normal:
            return;
        case ProcessPriority::Low:
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(state_->pid), 5);
            return;
        case ProcessPriority::High:
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(state_->pid), -5);
            return;
        case ProcessPriority::Idle: {
            const sched_param parameter{};
            if (::sched_setscheduler(state_->pid, SCHED_IDLE, &parameter) != 0) {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(state_->pid), 19);
            }
            return;
        }
    }
}

bool ChildProcess::WaitForExit(uint32_t milliseconds) {
    if (state_->pid <= 0 || state_->exited) return true;
    if (state_->pidDescriptor >= 0) {
        pollfd fd{state_->pidDescriptor, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&fd, 1, static_cast<int>(milliseconds));
        } while (ready < 0 && errno == EINTR);
        state_->exited = ready > 0 && Reaped(state_->pid, state_->end);
        return state_->exited;
    }
    const uint32_t started = TickCount();
    while (!(state_->exited = Reaped(state_->pid, state_->end))) {
        if (TickCount() - started >= milliseconds) return false;
        SleepMilliseconds(5);
    }
    return true;
}

void ChildProcess::Terminate() {
    if (state_->pid <= 0 || state_->exited) return;
    // Unreaped, the child keeps its id and its group's, so neither can name another process.
    if (::kill(-state_->pid, SIGKILL) != 0) ::kill(state_->pid, SIGKILL);
    WaitForExit(kTerminateWaitMilliseconds);
}

bool ChildProcess::IsRunning() const {
    return state_->pid > 0 && !state_->exited;
}

ProcessEnd ChildProcess::End() const {
    return state_->end;
}

int ChildProcess::Id() const {
    return state_->pid > 0 ? state_->pid : 0;
}

void ChildProcess::Release() {
    if (state_->pidDescriptor >= 0) ::close(state_->pidDescriptor);
    state_->pidDescriptor = -1;
    if (state_->pid > 0 && !state_->exited && !Reaped(state_->pid))
        pendingChildren.Add(state_->pid);
    pendingChildren.ReapEnded();
    state_->pid = -1;
    state_->exited = false;
}

}  // namespace platform
