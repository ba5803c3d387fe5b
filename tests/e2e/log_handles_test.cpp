// Log handles a host may hand over that are absent or broken: descriptors, as the POSIX host
// contract has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "support/log_handle_cases.h"
#include "support/log_pipe.h"
#include "support/plugin_library.h"

namespace {

// Descriptor 0 replaced by a pipe for one scope, so that anything written to it can be seen.
class StandardInputAsPipe {
  public:
    explicit StandardInputAsPipe(const LogPipe& pipe)
        : saved_(dup(0)), replaced_(dup2(static_cast<int>(pipe.WriteEnd()), 0) == 0) {}
    ~StandardInputAsPipe() {
        dup2(saved_, 0);
        close(saved_);
    }
    StandardInputAsPipe(const StandardInputAsPipe&) = delete;
    StandardInputAsPipe& operator=(const StandardInputAsPipe&) = delete;
    bool Replaced() const { return saved_ >= 0 && replaced_; }

  private:
    int saved_;
    bool replaced_;
};

bool IsOpen(uint64_t descriptor) {
    return fcntl(static_cast<int>(descriptor), F_GETFD) != -1;
}

TEST(ExportTable, LogHandlesThatAreAbsentOrBrokenWriteNothingAndCrashNothing) {
    PluginLibrary plugin;
    LogPipe working, standardInput, readEnd, unread;
    unread.CloseRead();
    const StandardInputAsPipe swap(standardInput);
    ASSERT_TRUE(swap.Replaced());
    const LogHandleCase cases[] = {
        // The same calls with logs that work: each of them has lines to write.
        {"working", working.WriteEnd(), working.WriteEnd(), &working, true, true},
        {"zero, not descriptor 0", 0, 0, &standardInput, false, true},
        {"all ones", ~0ull, ~0ull, nullptr, false, false},
        {"not open", 999999, 999998, nullptr, false, false},
        {"a read end", readEnd.ReadEnd(), readEnd.ReadEnd(), &readEnd, false, true},
        {"a pipe nobody reads", unread.WriteEnd(), unread.WriteEnd(), nullptr, false, true},
    };
    for (const LogHandleCase& c : cases) CheckLogHandles(plugin, c, IsOpen);
    // The write to the pipe nobody reads leaves no signal behind for the host.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    void* encoder = plugin.Create(nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(plugin.Destroy(encoder), 1);
}

}  // namespace
