#include <windows.h>

#include <chrono>

#include "bench/bench_process.h"
#include "host/os_win32_common.h"

namespace bench {
namespace {

using host::os::OwnedHandle;
using host::os::Wide;

double Seconds(LARGE_INTEGER hundredNanoseconds) {
    return static_cast<double>(hundredNanoseconds.QuadPart) / 1e7;
}

// A job counts the time of every process in it, and what a process starts joins its job. Wine
// answers with zeros (as it does for GetProcessTimes of an ended child): no count, then.
double JobSeconds(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr))
        return 0;
    return Seconds(accounting.TotalUserTime) + Seconds(accounting.TotalKernelTime);
}

}  // namespace

bool RunProcess(const std::vector<std::string>& arguments, const std::string& outputPath,
                ProcessTimes* times) {
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + host::os::Quoted(Wide(argument));
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Shared for writing too: under Wine the run before can hold the file for a moment after it
    // has exited.
    const OwnedHandle output(::CreateFileW(Wide(outputPath).c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                           nullptr));
    const OwnedHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!output.IsOpen() || !input.IsOpen()) return false;
    const OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION created{};
    const auto start = std::chrono::steady_clock::now();
    // Suspended until it is in the job, so that nothing it starts runs outside the count.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &created))
        return false;
    const OwnedHandle process(created.hProcess);
    const OwnedHandle thread(created.hThread);
    const bool counted = job.IsOpen() && ::AssignProcessToJobObject(job.Get(), process.Get());
    ::ResumeThread(thread.Get());
    ::WaitForSingleObject(process.Get(), INFINITE);
    times->wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times->cpuSeconds = counted ? JobSeconds(job.Get()) : 0;
    times->cpuKnown = times->cpuSeconds > 0;
    DWORD code = 1;
    return ::GetExitCodeProcess(process.Get(), &code) && code == 0;
}

std::filesystem::path ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(2 * name.size());
    }
}

std::string ProcessTag() { return std::to_string(::GetCurrentProcessId()); }

}  // namespace bench
