#pragma once
// A worker thread with its own named stop event, stopped politely.
//
// The thread runs a function that is handed the thread's own copy of the stop event and looks at
// it without waiting. A thread is reported ended only once it has run its last line of library
// code, its captured function destroyed: the owner joins it, so a library that destroys its
// workers may be unloaded at once.
//
// A stop that waits gives up after the stop time-out (0: no limit) and marks the thread
// suspended; where the system cannot suspend a thread safely it keeps running on its own, which
// is why the function must own (share) everything it touches. A later Stop or Start clears the
// mark, signals again and waits again; a thread still running when its worker is destroyed or
// restarted is let go.
#include <cstdint>
#include <functional>

#include "foundation/event.h"
#include "platform/thread.h"

class Worker {
  public:
    using Function = std::function<void(const Event& stopEvent)>;

    Worker() = default;
    ~Worker() { Destroy(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Stops a previous thread first. False when the thread could not be started.
    bool Start(Function function, uint32_t stopTimeoutMilliseconds);
    void Stop(bool wait);
    void Destroy();

    bool HasThread() const { return thread_.IsStarted(); }
    // Tested without waiting for the thread to decide to end.
    bool HasEnded() const;
    bool IsSuspended() const { return suspended_; }
    const Event& StopEvent() const { return stopEvent_; }

    static constexpr uint32_t kStopStepMilliseconds = 25;

  private:
    void LetGo();

    Event stopEvent_;
    // Joined as soon as the thread is seen to have ended, which a const test may be first to see.
    mutable platform::Thread thread_;
    uint32_t stopTimeout_ = 0;
    bool suspended_ = false;
};
