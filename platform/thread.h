#pragma once
// A thread of this process, started through the runtime's thread start.
//
// Ending is observable: HasEnded and WaitEnded report a thread that has returned from its body;
// Join then waits for the few instructions it still runs. Suspension is the system's where it
// can stop a thread safely; where it cannot, Suspend says so and the thread runs on, so a thread
// that may be suspended must own (share) everything it touches.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/status.h"

namespace platform {

enum class ThreadPriority { Idle, BelowNormal, Normal, AboveNormal };

class Thread {
  public:
    Thread();
    // A thread still running is let go.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs body on a new thread; a thread this object held before is let go. Nothing runs when
    // it fails.
    Status Start(std::function<void()> body);
    bool IsStarted() const;
    // Tested without waiting: true once the body has returned (and when nothing was started).
    bool HasEnded() const;
    // True when the body has returned within milliseconds.
    bool WaitEnded(uint32_t milliseconds) const;
    // Waits until the thread is gone. Only for a thread whose body returns. The object still
    // holds the ended thread until LetGo or the next Start.
    void Join();
    // Lets the thread run on on its own, or closes an ended one; this object holds no thread
    // afterwards.
    void LetGo();
    // Never fails visibly; a thread that cannot be given the priority keeps its own.
    void SetPriority(ThreadPriority priority);
    // True when the system stopped the thread; false when it cannot do so safely.
    bool Suspend();
    void Resume();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
