#include "foundation/worker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "foundation/format.h"
#include "platform/clock.h"

// Shared by the owner and the thread, so that either may outlive the other.
struct Worker::ThreadState {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;

    void Finish() {
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        ended.notify_all();
    }
    bool IsFinished() {
        std::lock_guard<std::mutex> hold(lock);
        return finished;
    }
    bool WaitEnded(uint32_t milliseconds) {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::milliseconds(milliseconds),
                              [&] { return finished; });
    }
};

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
    auto state = std::make_shared<ThreadState>();
    try {
        // The thread's own handle of the stop event: it stays valid whatever the owner closes.
        thread_ =
            std::thread([state, function = std::move(function), ownStop = stopEvent_]() mutable {
                function(ownStop);
                // Whatever the function captured goes while the owner still waits for the thread;
                // once it hears "finished" it may destroy what those captures point into.
                function = nullptr;
                ownStop.Close();
                state->Finish();
            });
    } catch (const std::system_error&) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool Worker::HasEnded() const {
    if (!HasThread()) return true;
    if (!state_->IsFinished()) return false;
    JoinEnded();
    return true;
}

void Worker::Stop(bool wait) {
    if (!HasThread()) return;
    suspended_ = false;
    stopEvent_.Signal();
    if (!wait) return;
    const uint32_t started = platform::TickCount();
    while (!state_->WaitEnded(kStopStepMilliseconds)) {
        if (stopTimeout_ != 0 && platform::TickCount() - started > stopTimeout_) {
            suspended_ = true;
            return;
        }
    }
    JoinEnded();
}

void Worker::Destroy() {
    if (HasThread()) {
        Stop(true);
        LetGo();
    }
    stopEvent_.Close();
}

// After "finished" the thread still returns through library code; the join waits for that, and
// takes no longer than those few instructions.
void Worker::JoinEnded() const {
    if (thread_.joinable()) thread_.join();
}

// Only a thread that a stop gave up on is still running here. It owns what it touches, but its
// code is the library's: nothing on this side can keep that mapped, so a library unloaded while
// such a thread runs is not safe, and no join can make it so without waiting for ever.
void Worker::LetGo() {
    if (thread_.joinable()) thread_.detach();
    state_.reset();
}
