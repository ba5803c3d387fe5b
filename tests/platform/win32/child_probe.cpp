// A child for the process tests: tells on its standard output what the system handed it.
//   (no word)             its command line as the system keeps it, in UTF-16
//   priority              after a line on its input: its class and its thread's priority
//   handle <number>       whether that handle value is open in this process
//   grandchild            starts a copy of itself that waits, prints its id, then waits too
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Print(const std::string& text) {
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &wrote,
              nullptr);
}

bool HasWord(const wchar_t* line, const wchar_t* word) {
    return std::wcsstr(line, word) != nullptr;
}

void WaitForInputLine() {
    char c = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1 &&
           c != '\n') {
    }
}

}  // namespace

int main() {
    const wchar_t* line = GetCommandLineW();
    if (HasWord(line, L" priority")) {
        WaitForInputLine();
        Print(std::to_string(GetPriorityClass(GetCurrentProcess())) + " " +
              std::to_string(GetThreadPriority(GetCurrentThread())));
        return 0;
    }
    if (const wchar_t* at = std::wcsstr(line, L" handle ")) {
        const auto value = static_cast<intptr_t>(std::wcstoll(at + 8, nullptr, 10));
        DWORD flags = 0;
        Print(GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? "open" : "closed");
        return 0;
    }
    if (HasWord(line, L" grandchild")) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" wait";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION created{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &created))
            return 2;
        Print(std::to_string(created.dwProcessId) + "\n");
        Sleep(INFINITE);
    }
    if (HasWord(line, L" wait")) Sleep(INFINITE);
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line,
              static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)), &wrote, nullptr);
    return 7;
}
