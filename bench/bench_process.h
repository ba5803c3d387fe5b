#pragma once
// The few system calls of the end-to-end benchmark, one file per system: it starts real
// processes and reads their times from the kernel.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ProcessTimes {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // the process and every process it started (LAME)
    bool cpuKnown = true;   // false where the system keeps no such count (Wine)
};

// Runs arguments[0] (a path, UTF-8) to its end with standard output in outputPath; false when it
// cannot start or does not exit with 0.
bool RunProcess(const std::vector<std::string>& arguments, const std::string& outputPath,
                ProcessTimes* times);

// The folder of the running benchmark program, where the Windows build puts what it starts.
std::filesystem::path ProgramFolder();

// Differs between processes that run at the same time, for their work folders.
std::string ProcessTag();

}  // namespace bench
