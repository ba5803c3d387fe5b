#pragma once
// A child process started without a shell, with chosen standard handles.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace platform {

enum class ProcessPriority { Normal, Low, Idle, High };

struct ProcessStart {
    std::string program;                           // a path, or a bare name looked up on PATH
    std::vector<std::string> arguments;            // after the program name, passed as they are
    NativeHandle standardInput = kInvalidHandle;   // invalid: /dev/null
    NativeHandle standardOutput = kInvalidHandle;  // invalid: /dev/null
    NativeHandle standardError = kInvalidHandle;   // invalid: /dev/null
};

// How a child ended, as far as it is known.
struct ProcessEnd {
    enum class Kind {
        Running,    // not ended, or not waited for yet
        Exited,     // code is its exit status
        Signalled,  // code is the signal that ended it
        Unknown,    // ended, but reaped by someone else (a host that ignores SIGCHLD)
    };
    Kind kind = Kind::Running;
    int code = 0;
};

// No descriptor beyond the three standard ones is inherited. The child leads a process group of
// its own, so that ending it also ends whatever it started. It is reaped by WaitForExit or
// Terminate, or at destruction (in the background when it is still running, never killed there).
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const ProcessStart& start);
    // Why the last Start failed, in words; empty after a successful start.
    const std::string& StartFailure() const { return startFailure_; }
    // "low": nice +5; "idle": the idle scheduling class (nice 19 where refused); "high":
    // nice -5 where permitted. Never fails visibly.
    void SetPriority(ProcessPriority priority);
    // True when the child has ended within milliseconds.
    bool WaitForExit(uint32_t milliseconds);
    // Kills the child's whole process group at once and reaps the child.
    void Terminate();
    bool IsRunning() const { return pid_ > 0 && !exited_; }
    ProcessEnd End() const { return end_; }
    int Id() const { return pid_; }
    // Lets go of the child without waiting for it.
    void Release();

  private:
    int pid_ = -1;
    int pidDescriptor_ = -1;
    bool exited_ = false;
    ProcessEnd end_;
    std::string startFailure_;
};

}  // namespace platform
