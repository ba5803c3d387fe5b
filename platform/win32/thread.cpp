#include "platform/thread.h"

#include <process.h>
#include <windows.h>

#include <atomic>

namespace platform {

// Shared by the owner and the thread, so that either may outlive the other.
struct Thread::State {
    HANDLE thread = nullptr;
    std::atomic<bool> finished{false};
    // Suspensions not yet resumed; only the owner's thread changes it.
    int suspensions = 0;
    std::function<void()> body;

    ~State() {
        if (thread != nullptr) ::CloseHandle(thread);
    }
};

namespace {

// Reached through the runtime's thread start, so that the C runtime is set up for the thread.
// The start block is the thread's own, and the thread frees it.
unsigned __stdcall ThreadStart(void* parameter) {
    auto* run = static_cast<std::function<void()>*>(parameter);
    (*run)();
    delete run;
    return 0;
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() {
    LetGo();
}

Status Thread::Start(std::function<void()> body) {
    LetGo();
    try {
        auto state = std::make_shared<State>();
        state->body = std::move(body);
        auto* block = new std::function<void()>([state] {
            state->body();
            // What the body captured goes before "finished": an owner that hears it may
            // destroy what those captures point into.
            state->body = nullptr;
            state->finished.store(true);
        });
        const uintptr_t handle = ::_beginthreadex(nullptr, 0, ThreadStart, block, 0, nullptr);
        if (handle == 0) {
            const Status failed = StatusFromError(ERROR_NOT_ENOUGH_MEMORY);
            delete block;
            return failed;
        }
        state->thread = reinterpret_cast<HANDLE>(handle);
        state_ = std::move(state);
        return {};
    } catch (...) {
        return StatusFromError(ERROR_NOT_ENOUGH_MEMORY);
    }
}

bool Thread::IsStarted() const {
    return state_ != nullptr;
}

bool Thread::HasEnded() const {
    return !state_ || state_->finished.load();
}

bool Thread::WaitEnded(uint32_t milliseconds) const {
    if (!state_) return true;
    // The thread's own handle is signalled only after its last instruction, which is after
    // "finished".
    if (state_->finished.load()) return true;
    return ::WaitForSingleObject(state_->thread, milliseconds) == WAIT_OBJECT_0 ||
           state_->finished.load();
}

void Thread::Join() {
    if (state_) ::WaitForSingleObject(state_->thread, INFINITE);
}

// A thread let go of runs on: one left suspended would keep what it owns for ever.
void Thread::LetGo() {
    if (!state_) return;
    for (; state_->suspensions > 0; --state_->suspensions) ::ResumeThread(state_->thread);
    state_.reset();
}

void Thread::SetPriority(ThreadPriority priority) {
    if (!state_) return;
    constexpr int kPriorities[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_BELOW_NORMAL,
                                   THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL};
    ::SetThreadPriority(state_->thread, kPriorities[static_cast<int>(priority)]);
}

// The system stops the thread where it stands; a thread that may be stopped owns (shares)
// everything it touches, so only the locks of its own runtime calls are at stake.
bool Thread::Suspend() {
    if (!state_ || state_->finished.load() ||
        ::SuspendThread(state_->thread) == static_cast<DWORD>(-1))
        return false;
    ++state_->suspensions;
    return true;
}

void Thread::Resume() {
    if (!state_ || state_->suspensions == 0) return;
    ::ResumeThread(state_->thread);
    --state_->suspensions;
}

}  // namespace platform
