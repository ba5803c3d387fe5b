// What only the POSIX child start does: the child's descriptors, its process group and its
// scheduling. The Windows counterparts (handle inheritance, priority classes) are in
// tests/platform/win32/.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "foundation/wide_string.h"
#include "lame/encoder_process.h"
#include "support/log_pipe.h"

namespace {

constexpr char16_t kEnd[] = u"clEncoder::EndConversion";

std::u16string LameRaw(const std::string& output) {
    return u"-V 2 --noreplaygain -r --little-endian --bitwidth 16 --quiet - \"" +
           std::u16string(output.begin(), output.end()) + u"\"";
}

std::string LinkTarget(int pid, int fd) {
    std::error_code error;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error)
        .string();
}

std::set<int> OpenDescriptors(int pid) {
    std::set<int> fds;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        fds.insert(std::stoi(entry.path().filename().string()));
    }
    return fds;
}

// The child's descriptors once its start-up is over: the dynamic loader holds the libraries it
// maps open for a moment (as descriptor 3), while a descriptor the child was given stays. Waits up
// to five seconds for the set to equal `expected`, then returns what is open.
std::set<int> SettledDescriptors(int pid, const std::set<int>& expected) {
    std::set<int> fds = OpenDescriptors(pid);
    for (int attempt = 0; attempt < 500 && fds != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fds = OpenDescriptors(pid);
    }
    return fds;
}

class EncoderProcessTest : public ::testing::Test {
  protected:
    LogPipe trace_, errors_;
    LogHandles logs_{errors_.WriteEnd(), trace_.WriteEnd()};
};

TEST_F(EncoderProcessTest, FileOutputStartsNoReaderAndInheritsOnlyItsPipes) {
    // A host descriptor without close-on-exec, as hosts often have.
    const int leaked = dup(static_cast<int>(trace_.WriteEnd()));
    ASSERT_GE(leaked, 0);
    EncoderProcess process(logs_);
    // cat opens nothing of its own, so every descriptor it has was given to it.
    ASSERT_TRUE(process.RunEncoder(u"cat", u"", u"", false, u""));
    close(leaked);
    const int pid = process.ProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(LinkTarget(pid, 1), "/dev/null");
    EXPECT_EQ(LinkTarget(pid, 0).rfind("pipe:", 0), 0u) << LinkTarget(pid, 0);
    // Its messages go to a pipe of their own, drained whether or not anyone reads the output.
    EXPECT_EQ(LinkTarget(pid, 2).rfind("pipe:", 0), 0u) << LinkTarget(pid, 2);
    EXPECT_NE(LinkTarget(pid, 2), LinkTarget(pid, 0));
    const std::set<int> standard = {0, 1, 2};
    EXPECT_EQ(SettledDescriptors(pid, standard), standard);
    // It leads a group of its own, which is what ending it ends.
    EXPECT_EQ(getpgid(pid), pid);
    EXPECT_TRUE(process.Finish(kEnd));
}

TEST_F(EncoderProcessTest, PriorityTextsMapToSchedulingOfTheChild) {
    struct Case {
        const char16_t* text;
        int policy;
        int nice;
    } cases[] = {{u"IdLe", SCHED_IDLE, 0},
                 {u"low", SCHED_OTHER, 5},
                 {u"HIGH", SCHED_OTHER, -5},
                 {u"normal", SCHED_OTHER, 0},
                 {u"", SCHED_OTHER, 0}};
    for (const auto& c : cases) {
        EncoderProcess process(logs_);
        ASSERT_TRUE(process.RunEncoder(u"lame", LameRaw("-"), u"-", true, c.text));
        const int pid = process.ProcessId();
        EXPECT_EQ(sched_getscheduler(pid), c.policy) << WideString(c.text).Narrow();
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
        // Raising the priority needs the right to; without it the child runs at normal priority.
        if (c.nice < 0 && geteuid() != 0) {
            EXPECT_EQ(nice, 0);
        } else {
            EXPECT_EQ(nice, c.nice) << WideString(c.text).Narrow();
        }
        process.Finish(kEnd);
    }
}

}  // namespace
