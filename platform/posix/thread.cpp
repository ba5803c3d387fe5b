#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

// Shared by the owner and the thread, so that either may outlive the other.
struct Thread::State {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    std::atomic<pid_t> id{0};  // the kernel's id of the thread, once it runs
    std::atomic<int> priority{static_cast<int>(ThreadPriority::Normal)};
    std::thread thread;

    // Both sides call it, the thread once it knows its id and the owner when it sets a
    // priority, so that one of them sees what the other wrote.
    void ApplyPriority() {
        constexpr int kNice[] = {19, 5, 0, -5};  // idle, below normal, normal, above normal
        const pid_t thread = id.load();
        if (thread != 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNice[priority]);
    }

    void Finish() {
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        ended.notify_all();
    }
};

Thread::Thread() = default;

Thread::~Thread() {
    LetGo();
}

Status Thread::Start(std::function<void()> body) {
    LetGo();
    try {
        auto state = std::make_shared<State>();
        state->thread = std::thread([state, body = std::move(body)]() mutable {
            state->id.store(::gettid());
            if (state->priority.load() != static_cast<int>(ThreadPriority::Normal))
                state->ApplyPriority();
            body();
            // What the body captured goes before "finished": an owner that hears it may
            // destroy what those captures point into.
            body = nullptr;
            state->Finish();
        });
        state_ = std::move(state);
        return {};
    } catch (const std::system_error& error) {
        return StatusFromError(error.code().value());
    } catch (...) {
        return StatusFromError(ENOMEM);
    }
}

bool Thread::IsStarted() const {
    return state_ != nullptr;
}

bool Thread::HasEnded() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->finished;
}

bool Thread::WaitEnded(uint32_t milliseconds) const {
    if (!state_) return true;
    std::unique_lock<std::mutex> hold(state_->lock);
    return state_->ended.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                  [&] { return state_->finished; });
}

void Thread::Join() {
    if (state_ && state_->thread.joinable()) state_->thread.join();
}

void Thread::LetGo() {
    if (!state_) return;
    if (state_->thread.joinable()) state_->thread.detach();
    state_.reset();
}

void Thread::SetPriority(ThreadPriority priority) {
    if (!state_) return;
    state_->priority.store(static_cast<int>(priority));
    state_->ApplyPriority();
}

// No thread can be stopped safely here: one stopped while it holds a lock of the allocator or
// the runtime would stop every other thread that needs it.
bool Thread::Suspend() {
    return false;
}

void Thread::Resume() {}

}  // namespace platform
