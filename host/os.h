#pragma once
// The few operating-system services enchost needs, so that the rest of the host stays portable.
// Failures carry the system's own reason text (strerror) for the host's one-line errors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::os {

// What a descriptor variable holds when no file is open.
inline constexpr int kNoDescriptor = -1;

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
    int fd_ = kNoDescriptor;
};

void CloseDescriptor(int fd);  // the system's close, for FileDescriptor

// Each open returns a closed descriptor on failure and puts the reason into *error. A descriptor
// is never 0, since 0 as a log word is "no log" (LogWord in host/plugin.h).
FileDescriptor CreateLog(const std::string& path, std::string* error);         // truncates, appends
FileDescriptor CreateAnonymousFile(std::string* error);  // unnamed, read-write

bool WriteAll(int fd, const void* data, size_t bytes, std::string* error);
// Everything from the start of the file; empty when it cannot be read.
std::string ReadWholeFile(int fd);

// The handle the plug-in is given for an open descriptor: the descriptor itself on POSIX, the
// system file handle behind it where the host contract speaks in handles.
uint64_t SystemHandle(int fd);

bool RemoveFile(const std::string& path);
// The path a name leads to once the links of its last part are followed, each relative link
// read from the folder that holds it; the name itself when it is no link. Empty, with the
// reason, on a loop of links.
std::string FollowLinks(const std::string& path, std::string* error);

enum class PathKind { Missing, Regular, Folder, Device, Fifo, Socket, Link, Unknown };
struct PathState {
    PathKind kind = PathKind::Missing;
    uint32_t permissions = 0;  // the rwx bits of user, group and others
    uint32_t owner = 0;
    uint32_t group = 0;
};
// What the name itself is, a link not followed; false with the reason when that cannot be read.
bool InspectPath(const std::string& path, PathState* state, std::string* error);
bool CanWrite(const std::string& path, std::string* error);
// A new file under a name that starts with prefix and has not existed before: created
// exclusively, never through a link, with the permissions a new file gets (0666 less the umask).
// 16 random hex digits for a new name: parallel jobs and runs do not meet, and a name is hard to
// take first.
std::string UniqueSuffix();
FileDescriptor CreateUniqueFile(const std::string& prefix, std::string* path, std::string* error);
bool SetPermissions(int fd, uint32_t permissions, std::string* error);
// False when not permitted, which leaves the file with its creator's owner and group.
bool SetOwner(int fd, uint32_t owner, uint32_t group);
// Replaces to with from in one step: a reader sees the old file or the new one, never a part.
bool RenameOnto(const std::string& from, const std::string& to, std::string* error);
// Every character that ends a folder name in a path, and the one this system writes.
extern const char* const kPathSeparators;
extern const char kPathSeparator;
extern const char kPathListSeparator;  // between the folders of PATH
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);  // the part after the last separator
// A program's or a dynamic library's file name from its bare name ("lame", "mp3lame_plugin").
std::string ProgramFile(const std::string& name);
std::string LibraryFile(const std::string& name);
bool FileExists(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when it cannot be read
bool IsExecutable(const std::string& path);
// Whether a file could be created in the folder that holds path; the reason when not.
bool CanCreateIn(const std::string& path, std::string* error);
// The same file (device and inode) exists under both names.
bool SameExistingFile(const std::string& a, const std::string& b);
// A program name searched for on PATH; empty when it is not found.
std::string FindOnPath(const std::string& program);

// The program's arguments after its name, as UTF-8: argv itself where that is the system's form,
// else the system's own wide command line, which narrow argv would have lost characters of.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// Makes the console show the UTF-8 text enchost writes; nothing where it already does.
void PrepareConsole();

std::string ExecutablePath();               // of the running program; empty when unknown
std::string Environment(const char* name);  // empty when unset
bool IsTerminal(int fd);
int TerminalColumns(int fd);   // 80 when unknown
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
