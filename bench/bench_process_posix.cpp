/*
 * Runs a child process to its end with its standard output in a file, taking wall time from a
 * steady clock and processor time from the kernel's usage record for that child.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench/bench_process.h"

extern char** environ;

namespace bench {
namespace {

// 2 s and 500000 us give 2.5.
double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

bool RunProcess(const std::vector<std::string>& arguments, const std::string& outputPath,
                ProcessTimes* times) {
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, so those must stay unchanged until the spawn
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptor 1; truncation drops an earlier run's output.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so zero means started.
    if (spawned != 0) return false;
    int status = 0;
    // wait4 counts the children the process waited for, so LAME's time is in the figure.
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    times->wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times->cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // A child ended by a signal counts as failed, though its times are already filled in.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string ProcessTag() { return std::to_string(getpid()); }

}  // namespace bench
