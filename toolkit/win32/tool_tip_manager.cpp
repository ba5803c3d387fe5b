#include "toolkit/win32/tool_tip_manager.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "foundation/worker.h"
#include "toolkit/win32/x_tool_tip.h"

namespace tool_tip_manager {

namespace {

constexpr DWORD kPollMilliseconds = 50;
// A stop that waits longer than this gives the thread up; the loop never blocks, so it means a
// hang elsewhere.
constexpr uint32_t kStopTimeoutMilliseconds = 10000;
constexpr int kMessagesPerDispatch = 64;

struct Manager {
    std::recursive_mutex lock;
    std::vector<XToolTip*> tips;
    Worker worker;
    // Changes whenever a thread is started or a stop is called off, so that a stop waits only
    // for the thread it asked to end.
    uint64_t generation = 0;
    std::atomic<DWORD> threadId{0};
};

Manager& State() {
    static Manager manager;
    return manager;
}

void Loop(const Event& stop) {
    Manager& manager = State();
    manager.threadId = GetCurrentThreadId();
    while (!stop.IsSignalled()) {
        POINT mouse{};
        GetCursorPos(&mouse);
        // Never waits: an owner busy with the list costs this poll, not the thread.
        if (manager.lock.try_lock()) {
            for (XToolTip* tip : manager.tips) tip->Tick(mouse);
            manager.lock.unlock();
        }
        Sleep(kPollMilliseconds);
        DispatchWaiting();
    }
    manager.threadId = 0;
}

}  // namespace

std::recursive_mutex& ListLock() { return State().lock; }

bool DispatchWaiting() {
    MSG message;
    for (int count = 0; count < kMessagesPerDispatch; ++count) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void OwnerPump::Step(DWORD milliseconds) {
    if (!quitSeen_) quitSeen_ = !DispatchWaiting();
    // A posted quit keeps the queue signalled; waiting on it would not wait at all.
    if (quitSeen_) Sleep(milliseconds);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

void LockByTrying(OwnerPump& pump) {
    while (!State().lock.try_lock()) pump.Step(1);
}

bool OnManagerThread() {
    const DWORD id = State().threadId.load();
    return id != 0 && id == GetCurrentThreadId();
}

bool Running() {
    const Worker& worker = State().worker;
    return worker.HasThread() && !worker.HasEnded();
}

void Add(XToolTip* tip) {
    Manager& manager = State();
    if (OnManagerThread()) {
        // Attached from a callback of the manager itself after the last Detach asked it to end:
        // it goes on instead, since it cannot wait for its own end.
        manager.worker.StopEvent().Reset();
        ++manager.generation;
    } else if (!Running() || manager.worker.StopEvent().IsSignalled()) {
        // An ending thread is waited for here, with the lock held: it only ever tries the lock,
        // so it ends within a poll.
        manager.worker.Start(&Loop, kStopTimeoutMilliseconds);
        ++manager.generation;
    }
    manager.tips.push_back(tip);
}

uint64_t Remove(XToolTip* tip) {
    Manager& manager = State();
    std::vector<XToolTip*>& tips = manager.tips;
    const auto found = std::find(tips.begin(), tips.end(), tip);
    if (found == tips.end()) return 0;
    tips.erase(found);
    if (!tips.empty() || !manager.worker.HasThread()) return 0;
    manager.worker.Stop(false);
    return manager.generation;
}

void StopThread(uint64_t generation) {
    if (generation == 0 || OnManagerThread()) return;
    Manager& manager = State();
    OwnerPump pump;
    const DWORD started = GetTickCount();
    for (;;) {
        LockByTrying(pump);
        const bool current = manager.generation == generation && manager.worker.HasThread();
        const bool ended = !current || manager.worker.HasEnded();
        if (ended || GetTickCount() - started >= kStopTimeoutMilliseconds) {
            // Joined if it ended; otherwise waited for once more, then given up as the worker does.
            if (current) manager.worker.Destroy();
            manager.lock.unlock();
            return;
        }
        manager.lock.unlock();
        pump.Step(10);
    }
}

}  // namespace tool_tip_manager
