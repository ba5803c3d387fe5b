#include "foundation/worker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    bool WaitEnded(uint32_t milliseconds) {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::milliseconds(milliseconds),
                              [&] { return finished; });
    }
};

bool Worker::Start(Function function, uint32_t stopTimeoutMilliseconds) {
    if (thread_) {
        Stop(true);
        thread_.reset();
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
        std::thread([state, function = std::move(function), ownStop = stopEvent_]() mutable {
            function(ownStop);
            ownStop.Close();
            state->Finish();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    thread_ = std::move(state);
    return true;
}

bool Worker::HasEnded() const {
    if (!thread_) return true;
    std::lock_guard<std::mutex> hold(thread_->lock);
    return thread_->finished;
}

void Worker::Stop(bool wait) {
    if (!thread_) return;
    suspended_ = false;
    stopEvent_.Signal();
    if (!wait) return;
    const uint32_t started = platform::TickCount();
    while (!thread_->WaitEnded(kStopStepMilliseconds)) {
        if (stopTimeout_ != 0 && platform::TickCount() - started > stopTimeout_) {
            suspended_ = true;
            return;
        }
    }
}

void Worker::Destroy() {
    if (thread_) {
        Stop(true);
        thread_.reset();
    }
    stopEvent_.Close();
}
