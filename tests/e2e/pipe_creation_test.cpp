// A host that has run out of file descriptors: LAME's pipes cannot be made, and Begin fails with
// the pipe's error line instead of starting an encoder that could never be fed or heard.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host_format.h"
#include "support/log_pipe.h"
#include "support/plugin_library.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSetupFailed = 100;
constexpr int kLeaked = 10;

int HighestOpenDescriptor() {
    int highest = 2;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    for (dirent* entry; (entry = readdir(folder)) != nullptr;) {
        if (entry->d_name[0] != '.') highest = std::max(highest, std::stoi(entry->d_name));
    }
    closedir(folder);
    return highest;
}

// Lowers the descriptor limit and takes every descriptor below it but `spare`.
bool LeaveSpareDescriptors(int spare) {
    const int highest = HighestOpenDescriptor();
    rlimit limit{};
    if (highest < 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    int last = -1;
    for (int taken; (taken = dup(2)) >= 0;) last = taken;
    for (int i = 0; i < spare; ++i) {
        if (last - i < 0 || close(last - i) != 0) return false;
    }
    return true;
}

// Takes `count` descriptors and gives them back; false if not all of them could be had.
bool CanTake(int count) {
    std::vector<int> taken;
    for (int i = 0; i < count; ++i) {
        const int descriptor = dup(2);
        if (descriptor < 0) break;
        taken.push_back(descriptor);
    }
    for (int descriptor : taken) close(descriptor);
    return static_cast<int>(taken.size()) == count;
}

// Begins a conversion in a child of the test, so that the lowered limit and the descriptors it
// takes end with it, and ends it. The child's exit status is Begin's result, kLeaked added when
// the spare descriptors did not all come back after Destroy, or kSetupFailed.
int BeginWithSpareDescriptors(const LogPipe& errors, const std::u16string& target, int spare) {
    PluginLibrary plugin;
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);  // a child that hangs ends, failing, rather than holding the test
        const EncCreateRecord create{errors.WriteEnd(), 0, 0};
        void* encoder = plugin.Create(&create);
        if (encoder == nullptr || !LeaveSpareDescriptors(spare)) _exit(kSetupFailed);
        HostFormatRecord format = PcmFormat(kWaveTagPcm, 2, 44100, 16);
        EncBeginRecord begin{0, target.c_str(), u"-V 2", &format};
        const int begun = plugin.BeginConversion(encoder, &begin);
        int32_t result = 0;
        plugin.EndConversion(encoder, 0, &result);
        if (plugin.Destroy(encoder) != 1) _exit(kSetupFailed);
        _exit(begun + (CanTake(spare) ? 0 : kLeaked));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The sanitizers' runtime makes a pipe of its own to check that memory can be read, so with the
// descriptors gone it takes every object for a broken one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizers = true;
#else
constexpr bool kUnderSanitizers = false;
#endif

// Begin makes the output file empty; only LAME writes to it.
enum class OutputFile { Absent, Empty, Lames };

TEST(PipeCreation, WithoutDescriptorsForItsPipesBeginFailsWithThePipesLine) {
    if (kUnderSanitizers) GTEST_SKIP() << "the sanitizers need descriptors of their own";
    const fs::path file = fs::temp_directory_path() / "pipe_creation_test.mp3";
    const std::u16string memory = u"[memory]", named = file.u16string();
    const char16_t* const standardInput = u"Error creating StdIn Pipe  [clEncoder::RunEncoder]\r\n";
    const char16_t* const standardOutput =
        u"Error creating StdOut Pipe  [clEncoder::RunEncoder]\r\n";
    struct Case {
        const std::u16string& target;
        int spare;  // descriptors left free
        int begun;  // what Begin returns
        const char16_t* line;
        OutputFile file;
    } cases[] = {
        {memory, 0, 0, standardInput, OutputFile::Absent},
        {memory, 1, 0, standardInput, OutputFile::Absent},
        {memory, 2, 0, standardOutput, OutputFile::Absent},
        {memory, 3, 0, standardOutput, OutputFile::Absent},
        {named, 1, 0, standardInput, OutputFile::Empty},
        // Creating the output file comes first and needs a descriptor of its own.
        {named, 0, 0,
         u"Error unable to open File '/tmp/pipe_creation_test.mp3' for writing.  "
         u"[clEncoder::BeginConversion]\r\n",
         OutputFile::Absent},
        // Enough for the pipes but not for draining LAME's messages: it converts without them.
        {named, 4, 1, u"", OutputFile::Lames},
        {memory, 6, 1, u"", OutputFile::Absent},
        // With enough of them the same steps convert: the limit alone failed the others.
        {memory, 32, 1, u"", OutputFile::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.target).string() + ", " + std::to_string(c.spare) + " spare");
        fs::remove(file);
        LogPipe errors;
        EXPECT_EQ(BeginWithSpareDescriptors(errors, c.target, c.spare), c.begun);
        EXPECT_EQ(errors.Text(), c.line);
        EXPECT_EQ(fs::exists(file), c.file != OutputFile::Absent);
        if (c.file == OutputFile::Empty) {
            EXPECT_EQ(fs::file_size(file), 0u);
        }
    }
    fs::remove(file);
}

}  // namespace
