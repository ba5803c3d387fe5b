// Log handles a host may hand over that are absent or broken: descriptors, as the POSIX host
// contract has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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
    struct Case {
        const char* name;
        uint64_t errors, trace;
        LogPipe* shows;  // where a line would arrive, if anywhere
        bool written;
        bool open;  // the descriptors are the host's, and stay open
    } cases[] = {
        // The same calls with logs that work: each of them has lines to write.
        {"working", working.WriteEnd(), working.WriteEnd(), &working, true, true},
        {"zero, not descriptor 0", 0, 0, &standardInput, false, true},
        {"all ones", ~0ull, ~0ull, nullptr, false, false},
        {"not open", 999999, 999998, nullptr, false, false},
        {"a read end", readEnd.ReadEnd(), readEnd.ReadEnd(), &readEnd, false, true},
        {"a pipe nobody reads", unread.WriteEnd(), unread.WriteEnd(), nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncCreateRecord record{c.errors, 0, c.trace};
        void* encoder = plugin.Create(&record);
        ASSERT_NE(encoder, nullptr);
        EncValueRecord value{};
        EXPECT_EQ(plugin.Get(encoder, u"Extension", &value), 1);  // a trace line
        EXPECT_EQ(std::u16string(value.text), u".mp3");
        EXPECT_EQ(plugin.BeginConversion(encoder, nullptr), 0);  // an error line
        EXPECT_EQ(plugin.Destroy(encoder), 1);
        if (c.shows != nullptr) {
            EXPECT_EQ(c.shows->Bytes().empty(), !c.written);
        }
        if (c.open) {
            EXPECT_TRUE(IsOpen(c.errors) && IsOpen(c.trace));
        }
    }
    // The write to the pipe nobody reads leaves no signal behind for the host.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    void* encoder = plugin.Create(nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(plugin.Destroy(encoder), 1);
}

}  // namespace
