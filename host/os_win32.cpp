// Windows form of the host's operating-system services. Paths are UTF-8 inside enchost and
// UTF-16 at every call, so that any name the command line can carry opens. Descriptors are the C
// runtime's, each owning the Win32 handle it was made from.
#include "host/os.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs; version 2 puts the call into kernel32, so no psapi.dll.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <shellapi.h>

#include <cwchar>

#include "host/os_win32_common.h"

namespace host::os {
namespace {

// The system's own words for an error code, without the line end and full stop it adds.
std::string ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? Narrow(buffer, length) : "error " + std::to_string(code);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' ||
                             text.back() == ' '))
        text.pop_back();
    return text;
}

std::string LastErrorText() {
    return ErrorText(GetLastError());
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// A descriptor of the C runtime for an open handle; 0 is avoided, since 0 means "no log".
FileDescriptor Adopt(HANDLE handle, std::string* error) {
    if (handle == INVALID_HANDLE_VALUE) {
        SetError(error, LastErrorText());
        return FileDescriptor();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        SetError(error, "no free file descriptor");
        return FileDescriptor();
    }
    if (fd != 0) return FileDescriptor(fd);
    const int moved = _dup(fd);
    _close(fd);
    return moved > 0 ? FileDescriptor(moved) : FileDescriptor();
}

// Others may read, write, rename and delete the file while it is open: LAME writes the output
// by name and the finished file is renamed before the descriptor is closed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Create(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str());
}

// What a name is when opened: a file, a folder, or a device or pipe ("NUL", "\\.\pipe\x").
PathKind OpenedKind(const std::string& path) {
    const HANDLE handle = Create(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return PathKind::Unknown;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_CHAR) return PathKind::Device;
    if (type == FILE_TYPE_PIPE) return PathKind::Fifo;
    return PathKind::Regular;
}

}  // namespace

const char* const kPathSeparators = "\\/";
const char kPathSeparator = '\\';
const char kPathListSeparator = ';';

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) {
        // "C:name" is relative to the drive's current folder.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    // The root keeps its separator: "C:\" and "\" are folders, "C:" is not the same one.
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramFile(const std::string& name) {
    return name + ".exe";
}

std::string LibraryFile(const std::string& name) {
    return name + ".dll";
}

uint64_t SystemHandle(int fd) {
    return static_cast<uint64_t>(_get_osfhandle(fd));
}

std::vector<std::string> CommandLineArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i)
        result.push_back(Narrow(arguments[i], std::wcslen(arguments[i])));
    LocalFree(arguments);
    return result;
}

void PrepareConsole() {
    // Lines stay in the runtime's text mode: the CR LF it writes is what a console expects.
    SetConsoleOutputCP(CP_UTF8);
}

void CloseDescriptor(int fd) {
    _close(fd);
}

FileDescriptor CreateLog(const std::string& path, std::string* error) {
    // Append-only access: every write lands at the end, whoever writes through the handle.
    return Adopt(Create(path, FILE_APPEND_DATA | SYNCHRONIZE, CREATE_ALWAYS), error);
}

FileDescriptor CreateAnonymousFile(std::string* error) {
    wchar_t folder[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0) {
        SetError(error, LastErrorText());
        return FileDescriptor();
    }
    const std::string name = Narrow(folder, std::wcslen(folder)) + "enchost-" + UniqueSuffix();
    // Deleted by the system when closed, so nothing is left behind even after a crash.
    return Adopt(Create(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE),
                 error);
}

bool WriteAll(int fd, const void* data, size_t bytes, std::string* error) {
    const HANDLE handle = HandleOf(fd);
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD written = 0;
        const DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
        if (!WriteFile(handle, next, chunk, &written, nullptr)) {
            SetError(error, LastErrorText());
            return false;
        }
        if (written == 0) {
            SetError(error, "nothing written");
            return false;
        }
        next += written;
        bytes -= written;
    }
    return true;
}

std::string ReadWholeFile(int fd) {
    const HANDLE handle = HandleOf(fd);
    std::string bytes;
    char chunk[4096];
    for (uint64_t offset = 0;;) {
        // Positioned reads, as pread: what others write through the same handle stays in order.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, &at) || got == 0) break;
        bytes.append(chunk, got);
        offset += got;
    }
    return bytes;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

std::string FollowLinks(const std::string& path, std::string*) {
    // Replacing a Windows symbolic link by rename replaces the link itself; links need rights a
    // user rarely has, so the name is taken as the file.
    return path;
}

bool InspectPath(const std::string& path, PathState* state, std::string* error) {
    const DWORD attributes = Attributes(path);
    *state = PathState{};
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            // Devices have no attributes on every system, yet open.
            const PathKind kind = OpenedKind(path);
            if (kind == PathKind::Device || kind == PathKind::Fifo) state->kind = kind;
            return true;
        }
        *error = ErrorText(code);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        state->kind = PathKind::Folder;
    } else {
        const PathKind kind = OpenedKind(path);
        state->kind = kind == PathKind::Unknown ? PathKind::Regular : kind;
    }
    state->permissions = attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
    return true;
}

bool CanWrite(const std::string& path, std::string* error) {
    const DWORD attributes = Attributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    *error = ErrorText(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED);
    return false;
}

FileDescriptor CreateUniqueFile(const std::string& prefix, std::string* path, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = prefix + UniqueSuffix();
        // CREATE_NEW refuses any name that exists, a link among them.
        const HANDLE handle = Create(*path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return Adopt(handle, error);
    }
    *error = "no free temporary name";
    return FileDescriptor();
}

bool SetPermissions(int, uint32_t, std::string*) {
    // A replaced file was writable (read-only ones are refused before), and the new one is too.
    return true;
}

bool SetOwner(int, uint32_t, uint32_t) {
    // A new file inherits its folder's access list, which is what a replaced one had.
    return false;
}

bool RenameOnto(const std::string& from, const std::string& to, std::string* error) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = LastErrorText();
    return false;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

bool IsExecutable(const std::string& path) {
    // Windows runs a file by its name's extension, which the callers give.
    return FileExists(path);
}

bool CanCreateIn(const std::string& path, std::string* error) {
    const std::string folder = FolderOf(path);
    const DWORD attributes = Attributes(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = "folder '" + folder + "': " + LastErrorText();
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = "'" + folder + "' is not a folder";
        return false;
    }
    // Whether the access list lets us create is only known by trying, which the caller does next.
    return true;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    const auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
        const HANDLE handle = Create(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(handle, info) != 0;
        CloseHandle(handle);
        return known;
    };
    return identify(a, &first) && identify(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return Narrow(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string Environment(const char* name) {
    const std::wstring wide = Wide(name);
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (length == 0) return {};
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide.c_str(), value.data(), length);
    value.resize(written);
    return Narrow(value.data(), value.size());
}

bool IsTerminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

int TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return 80;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

uint64_t PeakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool DynamicLibrary::Open(const std::string& path, std::string* error) {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    std::wstring name = Wide(path);
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    // The library's own folder is searched for what it imports, as for a plug-in the host loads.
    handle_ = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Named as dlerror names it, so the user sees which file could not be loaded.
    if (handle_ == nullptr) *error = path + ": " + LastErrorText();
    return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    return handle_ != nullptr
               ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
               : nullptr;
}

}  // namespace host::os
