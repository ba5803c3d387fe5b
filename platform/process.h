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
};

// Standard error goes to /dev/null and no other descriptor is inherited. The child is reaped:
// by WaitForExit, or at destruction (in the background when it is still running, never killed).
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const ProcessStart& start);
    // "low": nice +5; "idle": the idle scheduling class (nice 19 where refused); "high":
    // nice -5 where permitted. Never fails visibly.
    void SetPriority(ProcessPriority priority);
    // True when the child has ended within milliseconds.
    bool WaitForExit(uint32_t milliseconds);
    bool IsRunning() const { return pid_ > 0 && !exited_; }
    int Id() const { return pid_; }
    // Lets go of the child without waiting for it.
    void Release();

  private:
    int pid_ = -1;
    int pidDescriptor_ = -1;
    bool exited_ = false;
};

}  // namespace platform
