// POSIX form of asking a program about itself.
#include "host/os_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "host/os.h"

extern char** environ;

namespace host::os {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxLine = 4096;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Every byte up to the first line end, EOF, the deadline or kMaxLine.
std::string ReadFirstLine(int fd, Clock::time_point deadline) {
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos && text.size() < kMaxLine) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, MillisecondsLeft(deadline)) <= 0) break;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text.substr(0, text.find_first_of("\r\n"));
}

// Waits for the child until the deadline, then ends it: it is ours and must not outlive the call.
void Reap(pid_t child, Clock::time_point deadline) {
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (MillisecondsLeft(deadline) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

std::optional<std::string> FirstOutputLine(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           int timeoutMs) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)>
        actionsHeld(&actions, posix_spawn_file_actions_destroy);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attributesHeld(
        &attributes, posix_spawnattr_destroy);
    // The child starts with the signals a fresh program expects, whatever enchost blocks.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    // Only the child may hold the write end, or the read would never see the end of its output.
    writeEnd = FileDescriptor();
    if (started != 0) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string line = ReadFirstLine(readEnd.Get(), deadline);
    Reap(child, deadline);
    if (line.empty()) return std::nullopt;
    return line;
}

}  // namespace host::os
