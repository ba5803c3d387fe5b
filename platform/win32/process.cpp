#include "platform/process.h"

#include <windows.h>

#include <mutex>

#include "platform/pipe.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// A killed child leaves at once unless the system holds it in a wait of its own.
constexpr uint32_t kTerminateWaitMilliseconds = 5000;

// While the handles meant for one child are inheritable, a child started by another thread
// would inherit them too and keep that pipe open after its own child has ended.
std::mutex inheritableWindow;

// An inheritable copy of a private duplicate of handle; the private one is closed either way,
// and the caller keeps and closes its own.
HANDLE InheritableDuplicate(NativeHandle handle) {
    if (!IsValidHandle(handle)) return nullptr;
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, reinterpret_cast<HANDLE>(handle), self, &copy, 0, TRUE,
                           DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return copy;
}

// The system's command line: the quoted program, a space and the text as it stands.
std::u16string FullCommandLine(const ProcessStart& start) {
    return u"\"" + start.program + u"\" " + start.commandLine;
}

bool EndsWithOutputName(const ProcessStart& start) {
    if (start.outputName.empty()) return true;
    const std::u16string tail = u" - \"" + start.outputName + u"\"";
    return start.commandLine.size() >= tail.size() &&
           start.commandLine.compare(start.commandLine.size() - tail.size(), tail.size(), tail) ==
               0;
}

}  // namespace

struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    // Holds the child and whatever it starts, so that ending it ends them all.
    HANDLE job = nullptr;
    DWORD id = 0;
    bool exited = false;
    ProcessEnd end;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    Release();
}

Status ChildProcess::Start(const ProcessStart& start) {
    try {
        return Spawn(start);
    } catch (...) {
        // Only memory for the command line can run out here.
        return StatusFromError(ERROR_NOT_ENOUGH_MEMORY);
    }
}

Status ChildProcess::Spawn(const ProcessStart& start) {
    Release();
    if (!EndsWithOutputName(start)) return StatusFromError(ERROR_INVALID_PARAMETER);
    std::u16string commandLine = FullCommandLine(start);
    // Not killed when its handle closes: a child let go of runs on, as the contract says.
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION created{};
    BOOL ok;
    DWORD error;
    {
        std::lock_guard<std::mutex> hold(inheritableWindow);
        startup.hStdInput = InheritableDuplicate(platform::DuplicateHandle(start.standardInput));
        startup.hStdOutput = InheritableDuplicate(platform::DuplicateHandle(start.standardOutput));
        startup.hStdError = InheritableDuplicate(platform::DuplicateHandle(start.standardError));
        // Suspended until it is in its job, so that nothing it starts can escape the job.
        ok = ::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(commandLine.data()), nullptr,
                              nullptr, TRUE,
                              CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr,
                              nullptr, &startup, &created);
        error = ::GetLastError();
        for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    if (!ok) {
        if (job != nullptr) ::CloseHandle(job);
        return StatusFromError(error);
    }
    if (job != nullptr && !::AssignProcessToJobObject(job, created.hProcess)) {
        ::CloseHandle(job);
        *state_ = State{created.hProcess, created.hThread, nullptr, created.dwProcessId, false, {}};
    } else {
        *state_ = State{created.hProcess, created.hThread, job, created.dwProcessId, false, {}};
    }
    ::ResumeThread(created.hThread);
    return {};
}

void ChildProcess::SetPriority(ProcessPriority priority) {
    if (state_->process == nullptr) return;
    struct Setting {
        int thread;
        DWORD processClass;
    };
    // Thread first, then class: the order the encoder has always used.
    constexpr Setting kSettings[] = {
        {THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS},        // normal
        {THREAD_PRIORITY_BELOW_NORMAL, NORMAL_PRIORITY_CLASS},  // low
        {THREAD_PRIORITY_IDLE, IDLE_PRIORITY_CLASS},            // idle
        {THREAD_PRIORITY_ABOVE_NORMAL, NORMAL_PRIORITY_CLASS},  // high
    };
    const Setting& setting = kSettings[static_cast<int>(priority)];
    ::SetThreadPriority(state_->thread, setting.thread);
    ::SetPriorityClass(state_->process, setting.processClass);
}

bool ChildProcess::WaitForExit(uint32_t milliseconds) {
    if (state_->process == nullptr || state_->exited) return true;
    if (::WaitForSingleObject(state_->process, milliseconds) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    state_->end = ::GetExitCodeProcess(state_->process, &code)
                      ? ProcessEnd{ProcessEnd::Kind::Exited, static_cast<int>(code)}
                      : ProcessEnd{ProcessEnd::Kind::Unknown, 0};
    state_->exited = true;
    return true;
}

void ChildProcess::Terminate() {
    if (state_->process == nullptr || state_->exited) return;
    constexpr UINT kTerminatedCode = 1;
    if (state_->job == nullptr || !::TerminateJobObject(state_->job, kTerminatedCode))
        ::TerminateProcess(state_->process, kTerminatedCode);
    WaitForExit(kTerminateWaitMilliseconds);
}

bool ChildProcess::IsRunning() const {
    return state_->process != nullptr && !state_->exited;
}

ProcessEnd ChildProcess::End() const {
    return state_->end;
}

int ChildProcess::Id() const {
    return state_->process != nullptr ? static_cast<int>(state_->id) : 0;
}

// The system keeps an ended child's record only while a handle names it; none needs reaping.
void ChildProcess::Release() {
    for (HANDLE* handle : {&state_->process, &state_->thread, &state_->job}) {
        if (*handle != nullptr) ::CloseHandle(*handle);
        *handle = nullptr;
    }
    state_->id = 0;
    state_->exited = false;
}

}  // namespace platform
