#pragma once
// The process-wide list of attached tooltips, its lock, and the manager thread that polls the
// mouse for them while the list is not empty.
#include <windows.h>

#include <cstdint>
#include <mutex>

class XToolTip;

namespace tool_tip_manager {

// Re-entrant, as the platform's mutex is: a tooltip's window procedure runs on the manager
// thread, inside or outside a tick, and takes it too.
std::recursive_mutex& ListLock();

// The waits of a tooltip's owner: they dispatch the thread's messages between their steps, since
// the manager may be sending to a window of that thread, until a WM_QUIT turns up. That one is put
// back for the host's own loop and the wait only sleeps from then on.
class OwnerPump {
  public:
    void Step(DWORD milliseconds);
    bool QuitSeen() const { return quitSeen_; }

  private:
    bool quitSeen_ = false;
};

// Takes the list lock by trying, never by waiting: whoever holds it may need this thread's
// messages to get on.
void LockByTrying(OwnerPump& pump);

// With the list lock held. Starts the manager thread when it is not running or is ending.
void Add(XToolTip* tip);
// With the list lock held. When the list became empty, asks the manager thread to end and returns
// that thread's generation for StopThread; else 0.
uint64_t Remove(XToolTip* tip);
// Without the list lock. Waits for the manager thread of the given generation to end and joins
// it, dispatching this thread's messages meanwhile; does nothing once a later Add has started or
// kept a thread, which then stays. From the manager thread itself it does nothing: that thread
// ends once the message it is handling returns.
void StopThread(uint64_t generation);

bool OnManagerThread();
bool Running();
// Dispatches up to a bounded number of messages waiting for this thread, so that one that keeps
// coming back (a paint that could not get the lock) cannot hold the caller. False when a WM_QUIT
// was among them; it has been posted again.
bool DispatchWaiting();

}  // namespace tool_tip_manager
