// POSIX form of the host's operating-system services.
#include "host/os.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::os {
namespace {

// Call it straight after the failed call, before anything else can change errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// Moves a descriptor that landed on 0 (stdin closed) elsewhere, since 0 means "no log".
FileDescriptor AwayFromZero(int fd, std::string* error) {
    // Takes the raw result of an open call, so errno must still be that call's when this runs.
    if (fd < 0) {
        if (error != nullptr) *error = ErrnoText();
        return FileDescriptor();
    }
    if (fd != 0) return FileDescriptor(fd);
    // Asks for the lowest free number from 3 up, which also keeps clear of stdout and stderr. The
    // call at the end then sees 3 or more, or a failure, so it goes only one level deep.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // close may overwrite errno, which the next round needs if the duplication failed.
    const int saved = errno;
    close(fd);
    errno = saved;
    return AwayFromZero(moved, error);
}

PathKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::Regular;
    if (S_ISDIR(mode)) return PathKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::Device;
    if (S_ISFIFO(mode)) return PathKind::Fifo;
    if (S_ISSOCK(mode)) return PathKind::Socket;
    if (S_ISLNK(mode)) return PathKind::Link;
    return PathKind::Unknown;
}

}  // namespace

const char* const kPathSeparators = "/";
const char kPathSeparator = '/';
const char kPathListSeparator = ':';

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramFile(const std::string& name) {
    return name;
}

std::string LibraryFile(const std::string& name) {
    return name + ".so";
}

uint64_t SystemHandle(int fd) {
    return static_cast<uint64_t>(fd);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // Needs argc of at least 1; with the program name alone the result is empty.
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

// "out/a.mp3" gives "out", "a.mp3" gives "." and "/a.mp3" gives "/", so the result is never empty
// and can be passed to stat or joined with a name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void CloseDescriptor(int fd) {
    close(fd);
}

FileDescriptor CreateLog(const std::string& path, std::string* error) {
    // O_APPEND puts each write at the current end of the file, so several writers of the same log
    // do not overwrite one another.
    return AwayFromZero(
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666), error);
}

FileDescriptor CreateAnonymousFile(std::string* error) {
    // An unlinked file in the temporary folder: nothing is left behind, even after a crash.
    const std::string folder = Environment("TMPDIR").empty() ? "/tmp" : Environment("TMPDIR");
    // O_TMPFILE takes the folder, not a file name; the file has no name at any time.
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return AwayFromZero(fd, error);
    // File systems without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/enchost-XXXXXX";
    // mkostemp writes the chosen name over the X's in place, so name holds the real path for
    // unlink. On failure unlink is skipped and errno stays as mkostemp left it.
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) unlink(name.c_str());
    return AwayFromZero(named, error);
}

// write may take only part of the data, so the loop goes on from where it stopped: of 10000 bytes
// with 4096 taken, 5904 remain. A signal before any byte is written just repeats the call. A
// result of 0 counts as failure, since repeating it could loop forever.
bool WriteAll(int fd, const void* data, size_t bytes, std::string* error) {
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = write(fd, next, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error != nullptr) *error = written < 0 ? ErrnoText() : "nothing written";
            return false;
        }
        next += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

std::string ReadWholeFile(int fd) {
    std::string bytes;
    char chunk[4096];
    off_t offset = 0;
    // pread takes its own offset, so reading starts at byte 0 wherever the descriptor stands and
    // leaves that position unmoved.
    for (ssize_t got; (got = pread(fd, chunk, sizeof chunk, offset)) > 0; offset += got) {
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

std::string FollowLinks(const std::string& path, std::string* error) {
    std::string current = path;
    // The limit ends a loop of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        // A name that does not exist yet ends here too and is returned as it is, so a link may
        // lead to a file still to be created.
        if (length < 0) return current;  // no link (or nothing at all): this is the file
        const std::string text(target, static_cast<size_t>(length));
        // A relative target is read from the link's own folder: "/a/b.mp3" pointing to "../c.mp3"
        // becomes "/a/../c.mp3". The ".." is left for the system to resolve.
        current = !text.empty() && text.front() == '/' ? text : FolderOf(current) + "/" + text;
    }
    *error = "too many levels of symbolic links";
    return {};
}

bool InspectPath(const std::string& path, PathState* state, std::string* error) {
    struct stat info {};
    // lstat describes the link itself; with stat, PathKind::Link could not come out of KindOf.
    if (lstat(path.c_str(), &info) != 0) {
        // A missing name is an answer, not a failure: true, with kind Missing. Other errors, such
        // as a folder that may not be searched, return false.
        if (errno == ENOENT) {
            *state = PathState{};
            return true;
        }
        *error = ErrnoText();
        return false;
    }
    state->kind = KindOf(info.st_mode);
    state->permissions = info.st_mode & 0777;
    state->owner = info.st_uid;
    state->group = info.st_gid;
    return true;
}

bool CanWrite(const std::string& path, std::string* error) {
    if (access(path.c_str(), W_OK) == 0) return true;
    *error = ErrnoText();
    return false;
}

FileDescriptor CreateUniqueFile(const std::string& prefix, std::string* path, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = prefix + UniqueSuffix();
        // O_EXCL refuses any name that exists, a link among them: nothing opens through a link.
        const int fd =
            open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error, such as a missing
        // folder, would repeat and is reported at once.
        if (fd >= 0 || errno != EEXIST) return AwayFromZero(fd, error);
    }
    *error = "no free temporary name";
    return FileDescriptor();
}

bool SetPermissions(int fd, uint32_t permissions, std::string* error) {
    if (fchmod(fd, static_cast<mode_t>(permissions)) == 0) return true;
    *error = ErrnoText();
    return false;
}

bool SetOwner(int fd, uint32_t owner, uint32_t group) {
    return fchown(fd, owner, group) == 0;
}

bool RenameOnto(const std::string& from, const std::string& to, std::string* error) {
    // rename works only within one file system, so from has to lie on the same one as to.
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *error = ErrnoText();
    return false;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file counts and a dangling one does not; folders
    // and devices do not count either.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool IsExecutable(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit as well, hence the test for a regular file first.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Looks only at the folder part; path itself need not exist. The three tests run from folder
// missing to not a folder to not writable, so the reason names the first obstacle.
bool CanCreateIn(const std::string& path, std::string* error) {
    const std::string folder = FolderOf(path);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        *error = "folder '" + folder + "': " + ErrnoText();
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = "'" + folder + "' is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        *error = "folder '" + folder + "': " + ErrnoText();
        return false;
    }
    return true;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // Inode numbers are unique only within one device, so both must match. If either name is
    // missing the answer is false.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink adds no terminating zero, so the length has to be given.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer, which getenv returns for an unset name.
    return value != nullptr ? value : "";
}

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

int TerminalColumns(int fd) {
    struct winsize size {};
    // A terminal may report 0 columns when its size was never set; that counts as unknown.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

uint64_t PeakResidentBytes() {
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // Linux gives ru_maxrss in units of 1024 bytes: 2048 becomes 2097152 bytes.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool DynamicLibrary::Open(const std::string& path, std::string* error) {
    // Opening again lets go of the earlier library first, so pointers got from Symbol must not be
    // used after that. If the new one fails to load, the object holds none.
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) *error = dlerror();
    return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    // Null stands both for no open library and for a name the library lacks.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace host::os
