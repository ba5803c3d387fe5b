#include "toolkit/win32/tool_tip_manager.h"

#include <windows.h>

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

struct Manager {
    std::recursive_mutex lock;
    std::vector<XToolTip*> tips;
    Worker worker;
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

void DispatchWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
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
    } else if (!Running() || manager.worker.StopEvent().IsSignalled()) {
        // A thread asked to end goes; it never waits for the lock this caller holds.
        manager.worker.Start(&Loop, kStopTimeoutMilliseconds);
    }
    manager.tips.push_back(tip);
}

bool Remove(XToolTip* tip) {
    std::vector<XToolTip*>& tips = State().tips;
    const auto found = std::find(tips.begin(), tips.end(), tip);
    if (found != tips.end()) tips.erase(found);
    return tips.empty();
}

void StopThread() {
    Worker& worker = State().worker;
    if (!worker.HasThread()) return;
    worker.Stop(false);
    if (OnManagerThread()) return;
    // The manager may be sending a message to a window of this thread; it must get through.
    const DWORD started = GetTickCount();
    while (!worker.HasEnded() && GetTickCount() - started < kStopTimeoutMilliseconds) {
        DispatchWaiting();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Joined if it ended; otherwise waited for once more, then given up as the worker does.
    worker.Destroy();
}

}  // namespace tool_tip_manager
