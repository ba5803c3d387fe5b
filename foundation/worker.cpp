#include "foundation/worker.h"

#include "foundation/format.h"
#include "platform/clock.h"

bool Worker::Start(Function function, uint32_t stopTimeoutMilliseconds) {
    if (HasThread()) {
        Stop(true);
        LetGo();
        stopEvent_.Close();
    }
    suspended_ = false;
    stopTimeout_ = stopTimeoutMilliseconds;
    // Names are unique among live events; the tick plus n keeps them readable and ordered.
    const uint32_t tick = platform::TickCount();
    for (uint32_t n = 0;; ++n) {
        stopEvent_.Close();
        const WideString name = Format(u"TRDEVTQ-%d", static_cast<int32_t>(tick + n));
        if (stopEvent_.Create(name.Text())) break;
    }
    // The thread's own handle of the stop event: it stays valid whatever the owner closes. It
    // and the function go while the owner still waits for the thread (the thread's contract).
    return thread_
        .Start([function = std::move(function), ownStop = stopEvent_] { function(ownStop); })
        .Ok();
}

bool Worker::HasEnded() const {
    if (!HasThread()) return true;
    if (!thread_.HasEnded()) return false;
    thread_.Join();
    return true;
}

void Worker::Stop(bool wait) {
    if (!HasThread()) return;
    if (suspended_) thread_.Resume();
    suspended_ = false;
    stopEvent_.Signal();
    if (!wait) return;
    const uint32_t started = platform::TickCount();
    while (!thread_.WaitEnded(kStopStepMilliseconds)) {
        if (stopTimeout_ != 0 && platform::TickCount() - started > stopTimeout_) {
            // Marked whether or not the system could stop it: a thread it could not runs on.
            thread_.Suspend();
            suspended_ = true;
            return;
        }
    }
    thread_.Join();
}

void Worker::Destroy() {
    if (HasThread()) {
        Stop(true);
        LetGo();
    }
    stopEvent_.Close();
}

// Only a thread that a stop gave up on is still running here. It owns what it touches, but its
// code is the library's: nothing on this side can keep that mapped, so a library unloaded while
// such a thread runs is not safe, and no join can make it so without waiting for ever.
void Worker::LetGo() {
    thread_.LetGo();
}
