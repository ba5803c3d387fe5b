#pragma once
// A child process started without a shell, with chosen standard handles.
//
// The child is described by its program and the text of its command line, the form the system
// itself takes where it has one; a backend whose system wants separate arguments splits the text
// as the Windows C runtime would. The output name ends the text as ` - "name"` and reaches the
// child verbatim, whatever characters it holds.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/handle.h"
#include "platform/status.h"

namespace platform {

enum class ProcessPriority { Normal, Low, Idle, High };

struct ProcessStart {
    std::u16string program;                        // a path, or a bare name looked up on PATH
    std::u16string commandLine;                    // what follows the program name
    std::u16string outputName;                     // the text's last item; empty: none
    NativeHandle standardInput = kInvalidHandle;   // invalid: the null device
    NativeHandle standardOutput = kInvalidHandle;  // invalid: the null device
    NativeHandle standardError = kInvalidHandle;   // invalid: the null device
};

// How a child ended, as far as it is known.
struct ProcessEnd {
    enum class Kind {
        Running,    // not ended, or not waited for yet
        Exited,     // code is its exit status
        Signalled,  // code is the signal that ended it, where the system ends programs so
        Unknown,    // ended, but how is not known (its end was collected by someone else)
    };
    Kind kind = Kind::Running;
    int code = 0;
};

// No handle beyond the three standard ones is inherited. Whatever the child starts belongs to
// it: ending the child ends them too. The child is reaped by WaitForExit or Terminate, or at
// destruction (in the background when it is still running, never killed there).
class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Fails, starting nothing, when the command line does not end with the output name.
    Status Start(const ProcessStart& start);
    // "low": below normal; "idle": only when nothing else runs; "high": above normal where
    // permitted. Never fails visibly.
    void SetPriority(ProcessPriority priority);
    // True when the child has ended within milliseconds.
    bool WaitForExit(uint32_t milliseconds);
    // Ends the child and everything it started at once, and reaps the child.
    void Terminate();
    bool IsRunning() const;
    ProcessEnd End() const;
    // The system's id of the child; 0 when there is none.
    int Id() const;
    // Lets go of the child without waiting for it.
    void Release();

  private:
    struct State;
    Status Spawn(const ProcessStart& start);
    std::unique_ptr<State> state_;
};

}  // namespace platform
