#pragma once
// The process-wide list of attached tooltips, its lock, and the manager thread that polls the
// mouse for them while the list is not empty.
#include <mutex>

class XToolTip;

namespace tool_tip_manager {

// Re-entrant, as the platform's mutex is: a tooltip's window procedure runs on the manager
// thread, inside or outside a tick, and takes it too.
std::recursive_mutex& ListLock();

// With the list lock held. Starts the manager thread when it is not running.
void Add(XToolTip* tip);
// With the list lock held. True when the list became empty.
bool Remove(XToolTip* tip);
// Without the list lock. Ends the manager thread: from another thread it waits, dispatching that
// thread's messages meanwhile; from the manager thread itself it only asks, and the thread ends
// once the message it is handling returns.
void StopThread();

bool OnManagerThread();
bool Running();
// Dispatches every message waiting for this thread, as the waits of the tooltips must.
void DispatchWaiting();

}  // namespace tool_tip_manager
