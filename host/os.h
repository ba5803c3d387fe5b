#pragma once
// The few operating-system services enchost needs, so that the rest of the host stays portable.
// Failures carry the system's own reason text (strerror) for the host's one-line errors.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::os {

// An owned file descriptor; closed on destruction.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    int Release();

private:
    int fd_ = -1;
};

// Each open returns a closed descriptor on failure and puts the reason into *error. A descriptor
// is never 0: the plug-in reads a log word of 0 as "no log".
FileDescriptor CreateForWriting(const std::string& path, std::string* error);  // truncates
FileDescriptor CreateLog(const std::string& path, std::string* error);         // truncates, appends
FileDescriptor CreateAnonymousFile(std::string* error);                         // unnamed, read-write

bool WriteAll(int fd, const void* data, size_t bytes, std::string* error);
// Everything from the start of the file; empty when it cannot be read.
std::string ReadWholeFile(int fd);

bool RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when it cannot be read
bool IsExecutable(const std::string& path);
// Whether a file could be created in the folder that holds path; the reason when not.
bool CanCreateIn(const std::string& path, std::string* error);
// The same file (device and inode) exists under both names.
bool SameExistingFile(const std::string& a, const std::string& b);
// A program name searched for on PATH; empty when it is not found.
std::string FindOnPath(const std::string& program);

std::string ExecutablePath();  // of the running program; empty when unknown
std::string Environment(const char* name);  // empty when unset
bool IsTerminal(int fd);
int TerminalColumns(int fd);  // 80 when unknown
uint64_t PeakResidentBytes();  // of this process alone, children excluded

// A dynamic library opened with local binding and immediate resolution; closed on destruction.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Open(const std::string& path, std::string* error);
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace host::os
