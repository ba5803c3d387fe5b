#pragma once
// Stand-ins for LAME that misbehave: shell scripts written into a fresh folder that goes away
// with the object, alone or beside a temporary copy of the plug-in, loaded as a host loads it.
// On Windows a script runs as NAME.exe, a copy of the tests' stand_in_shell.exe that reads
// NAME.sh beside it (see support/win32/stand_in_shell.cpp), so both systems run the same texts.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "support/plugin_library.h"

#ifdef _WIN32
inline constexpr char kPluginFileName[] = "mp3lame_plugin.dll";
// Windows ends a program that faults with the exception's code as its exit status.
inline constexpr char16_t kCrashedLine[] = u"LAME ended with exit status -1073741819";

inline const std::u16string kBareLameName = u"lame.exe";

// The build's own lame.exe, for tests that start LAME themselves.
inline std::u16string RealLameProgram() {
    return (std::filesystem::path(MP3_WINDOWS_BUILD_DIR) / "mp3 (Lame)" / "lame.exe").u16string();
}

// The real LAME names itself in its messages as it was started: here by its path beside the
// DLL, which the plug-in takes from the DLL's own module name.
inline std::u16string RealLameAsStarted() {
    wchar_t full[MAX_PATH];
    const std::wstring plugin = std::filesystem::path(MP3_PLUGIN_PATH).wstring();
    const DWORD length = GetFullPathNameW(plugin.c_str(), MAX_PATH, full, nullptr);
    return (std::filesystem::path(std::wstring(full, length)).parent_path() / L"mp3 (Lame)" /
            L"lame.exe")
        .u16string();
}

inline int CurrentProcessId() {
    return static_cast<int>(GetCurrentProcessId());
}

// The system's words for a program that is not there, as the plug-in reports them: without the
// line break and full stop that end them.
inline std::u16string NotFoundWords() {
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::u16string text(words, words + length);
    LocalFree(words);
    while (!text.empty() &&
           std::u16string_view(u"\r\n .").find(text.back()) != std::u16string::npos)
        text.pop_back();
    return text;
}

// Writes the stand-in for program (a path without extension) and returns what to start.
inline std::filesystem::path WriteStandIn(const std::filesystem::path& program,
                                          const std::string& body) {
    wchar_t self[MAX_PATH];
    const std::filesystem::path tests =
        std::filesystem::path(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH)))
            .parent_path();
    std::filesystem::path exe = program;
    exe += ".exe";
    std::filesystem::path script = program;
    script += ".sh";
    // The program file of a child that has just ended may stay locked for a moment.
    std::error_code error;
    for (int i = 0; i < 200 && (std::filesystem::remove(exe, error), error); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::filesystem::copy_file(tests / "stand_in_shell.exe", exe);
    std::ofstream(script, std::ios::binary) << body << "\n";
    return exe;
}

// Whether the process ends within milliseconds; a process that cannot be opened is gone.
inline bool EndsWithin(int pid, DWORD milliseconds) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Whether the process has ended, now.
inline bool ProcessHasEnded(int pid) {
    return EndsWithin(pid, 0);
}

// True once the process has ended, waiting up to two seconds for a slow machine.
inline bool ProcessGone(int pid) {
    return EndsWithin(pid, 2000);
}
#else
inline constexpr char kPluginFileName[] = "mp3lame_plugin.so";
inline constexpr char16_t kCrashedLine[] = u"LAME was ended by signal 11";

inline const std::u16string kBareLameName = u"lame";

// Debian's lame, found on the search path.
inline std::u16string RealLameProgram() {
    return u"lame";
}

// Found on the search path, it is started by its bare name.
inline std::u16string RealLameAsStarted() {
    return kBareLameName;
}

inline int CurrentProcessId() {
    return static_cast<int>(getpid());
}

inline std::u16string NotFoundWords() {
    return u"No such file or directory";
}

inline std::filesystem::path WriteStandIn(const std::filesystem::path& program,
                                          const std::string& body) {
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

// Gone, or a zombie waiting for whoever inherited it.
inline bool ProcessHasEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t state = line.rfind(')');
    return state != std::string::npos && line.compare(state + 2, 1, "Z") == 0;
}

// A reaped child leaves no entry in /proc; the bounded wait allows for a slow machine.
inline bool ProcessGone(int pid) {
    const std::filesystem::path entry = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 200 && std::filesystem::exists(entry); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !std::filesystem::exists(entry);
}
#endif

class ScriptFolder {
  public:
    explicit ScriptFolder(const std::string& purpose)
        : path_(
              std::filesystem::path(::testing::TempDir()) /
              (purpose + "_" + std::to_string(CurrentProcessId()) + "_" + std::to_string(Next()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // An executable /bin/sh script at name (below the folder) with body as its text.
    std::string Script(const std::string& name, const std::string& body) const {
        const std::filesystem::path script = path_ / name;
        std::filesystem::create_directories(script.parent_path());
        // A new file each time, never one a child may still be reading.
        std::filesystem::remove(script);
        return WriteStandIn(script, body).string();
    }

  private:
    static int Next() {
        static std::atomic<int> count{0};
        return count++;
    }
    std::filesystem::path path_;
};

// A temporary copy of the plug-in with a shell script beside it in the place of LAME.
class PluginBesideStandInLame {
  public:
    // script is the text after the "#!/bin/sh" line.
    PluginBesideStandInLame(const std::string& name, const std::string& script)
        : folder_(std::filesystem::path(::testing::TempDir()) /
                  (name + "_" + std::to_string(CurrentProcessId()))) {
        namespace fs = std::filesystem;
        fs::create_directories(folder_ / "mp3 (Lame)");
        fs::copy_file(MP3_PLUGIN_PATH, folder_ / kPluginFileName,
                      fs::copy_options::overwrite_existing);
        WriteStandIn(folder_ / "mp3 (Lame)" / "lame", script);
        plugin_ = std::make_unique<PluginLibrary>((folder_ / kPluginFileName).string());
    }
    ~PluginBesideStandInLame() {
        plugin_.reset();
        std::filesystem::remove_all(folder_);
    }
    PluginBesideStandInLame(const PluginBesideStandInLame&) = delete;
    PluginBesideStandInLame& operator=(const PluginBesideStandInLame&) = delete;

    PluginLibrary& Plugin() { return *plugin_; }
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<PluginLibrary> plugin_;
};
