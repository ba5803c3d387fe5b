// Windows form of stopping a run: console control events (Ctrl-C, Ctrl-Break, the console
// closing, log-off, shut-down) take the place of the stop signals and carry their numbers, so
// that the run's last line and exit status are those of Linux.
#include "host/os_signals.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <vector>

#include "host/os_win32_common.h"

namespace host::os {
namespace {

// The numbers of the POSIX signals the events stand for: exit status 128 + the number.
constexpr int kInterrupt = 2;   // SIGINT: Ctrl-C and Ctrl-Break
constexpr int kHangUp = 1;      // SIGHUP: the console closed, as a terminal hangs up
constexpr int kTerminate = 15;  // SIGTERM: log-off and shut-down
// The system ends the program once the handler of a closing event returns, and at the latest
// after about five seconds; the run gets most of that to remove its partial output.
constexpr DWORD kCloseGraceMs = 4500;

// One for the program's life: the handler runs on a thread of the system's, which may still be
// inside it when a StopSignals goes.
struct Events {
    HANDLE pendingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE cancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> pending{0};
};

Events& Shared() {
    static Events* const events = new Events;  // never freed, see above
    return *events;
}

int SignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return kInterrupt;
        case CTRL_CLOSE_EVENT:
            return kHangUp;
        default:
            return kTerminate;
    }
}

BOOL WINAPI OnControl(DWORD event) {
    Events& events = Shared();
    int none = 0;
    events.pending.compare_exchange_strong(none, SignalOf(event));
    SetEvent(events.pendingEvent);
    const bool ending = event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT;
    if (ending) WaitForSingleObject(events.finishedEvent, kCloseGraceMs);
    return TRUE;
}

// Whether the process began after this program did: a child's number may have been reused
// by an older program whose recorded parent number happens to be ours.
bool StartedAfterUs(HANDLE process) {
    FILETIME created{}, ignored{}, ourCreated{};
    if (!GetProcessTimes(process, &created, &ignored, &ignored, &ignored) ||
        !GetProcessTimes(GetCurrentProcess(), &ourCreated, &ignored, &ignored, &ignored))
        return false;
    return CompareFileTime(&created, &ourCreated) >= 0;
}

std::vector<DWORD> ChildNumbers() {
    std::vector<DWORD> children;
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsOpen()) return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID == self && entry.th32ProcessID != self)
            children.push_back(entry.th32ProcessID);
    }
    return children;
}

}  // namespace

struct StopSignals::State {};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
    Events& events = Shared();
    events.pending = 0;
    ResetEvent(events.pendingEvent);
    ResetEvent(events.cancelEvent);
    ResetEvent(events.finishedEvent);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    Discard();
    // A closing console may end the program now: the run has cleaned up.
    SetEvent(Shared().finishedEvent);
}

int StopSignals::WaitPending(int timeoutMs) const {
    Events& events = Shared();
    const HANDLE waited[2] = {events.cancelEvent, events.pendingEvent};
    const DWORD result =
        WaitForMultipleObjects(2, waited, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    if (result == WAIT_OBJECT_0) return -1;
    return Pending();
}

int StopSignals::Pending() const {
    return Shared().pending.load();
}

void StopSignals::Discard() const {
    Events& events = Shared();
    ResetEvent(events.pendingEvent);
    events.pending = 0;
}

void StopSignals::Cancel() const {
    SetEvent(Shared().cancelEvent);
}

std::string SignalName(int signal) {
    switch (signal) {
        case kInterrupt:
            return "SIGINT";
        case kTerminate:
            return "SIGTERM";
        case kHangUp:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

void KillOwnChildren(int timeoutMs) {
    std::vector<OwnedHandle> killed;
    for (const DWORD number : ChildNumbers()) {
        // Checked once the handle pins the process: before, the number could have passed on.
        OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                        FALSE, number));
        if (process.IsOpen() && StartedAfterUs(process.Get()) && TerminateProcess(process.Get(), 1))
            killed.push_back(std::move(process));
    }
    for (const OwnedHandle& child : killed)
        WaitForSingleObject(child.Get(), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
}

}  // namespace host::os
