// Windows form of asking a program about itself.
#include "host/os_program.h"

#include <windows.h>

#include <chrono>

#include "host/os_win32_common.h"

namespace host::os {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxLine = 4096;
constexpr DWORD kPollMs = 10;

bool Expired(Clock::time_point deadline) {
    return Clock::now() >= deadline;
}

// Every byte up to the first line end, the end of output, the deadline or kMaxLine. Anonymous
// pipes cannot be waited on, so the pipe is looked into in short pauses.
std::string ReadFirstLine(HANDLE pipe, Clock::time_point deadline) {
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos && text.size() < kMaxLine) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // ended
        if (available == 0) {
            if (Expired(deadline)) break;
            Sleep(kPollMs);
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        text.append(buffer, got);
    }
    return text.substr(0, text.find_first_of("\r\n"));
}

// Waits for the child until the deadline, then ends it: it must not outlive the call.
void Reap(HANDLE process, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (WaitForSingleObject(process, left.count() > 0 ? static_cast<DWORD>(left.count()) : 0) ==
        WAIT_OBJECT_0)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
}

OwnedHandle OpenNul(DWORD access) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return OwnedHandle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                   OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::optional<std::string> FirstOutputLine(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           int timeoutMs) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return std::nullopt;
    const OwnedHandle reader(readEnd);
    OwnedHandle writer(writeEnd);
    // Only the child inherits the write end.
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    const OwnedHandle input = OpenNul(GENERIC_READ);
    const OwnedHandle errors = OpenNul(GENERIC_WRITE);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = writer.Get();
    startup.hStdError = errors.Get();
    const std::wstring application = Wide(program);
    std::wstring commandLine = Quoted(application);
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
    PROCESS_INFORMATION started{};
    // The program is named exactly, never searched for, and no shell reads the text.
    const bool ok = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started) != 0;
    // Only the child may hold the write end, or the read would never see the end of its output.
    writer.Reset();
    if (!ok) return std::nullopt;
    const OwnedHandle process(started.hProcess);
    const OwnedHandle thread(started.hThread);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string line = ReadFirstLine(reader.Get(), deadline);
    Reap(process.Get(), deadline);
    if (line.empty()) return std::nullopt;
    return line;
}

}  // namespace host::os
