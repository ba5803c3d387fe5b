#pragma once
// The operating-system side of stopping a run on a signal: waiting for the signals that ask a
// program to end, and ending the child processes that the plug-in started.
#include <memory>
#include <string>

namespace host::os {

// The signals that ask a run to end (interrupt, terminate, hang-up), held back from their
// default action for the life of the object so that one thread can wait for them. They are
// blocked in the constructing thread and threads started later inherit that, so construct it
// before any other thread exists. Child processes start with default signal handling anyway.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();  // drops what is pending, then restores the signal mask it found
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits up to timeoutMs (-1: no limit) for one to be pending and returns its number
    // without taking it, 0 on time-out, -1 once Cancel was called.
    int WaitPending(int timeoutMs) const;
    // One of them pending now and not yet taken; 0 for none.
    int Pending() const;
    // Takes every pending one, so that WaitPending waits again.
    void Discard() const;
    // Ends every WaitPending, now and later. Safe from any thread.
    void Cancel() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string SignalName(int signal);  // "SIGINT"

// Kills every child process of this program that is still running and waits up to timeoutMs
// for them to end. A child is pinned by a process handle before it is checked to be ours, so a
// process number reused by another program is never hit.
void KillOwnChildren(int timeoutMs);

}  // namespace host::os
