// Log handles a host may hand over that are absent or broken, as the Windows host contract has
// them: HANDLE values, 0 and INVALID_HANDLE_VALUE meaning none. The Win32 counterpart of
// tests/e2e/log_handles_test.cpp, whose cases are about descriptors and SIGPIPE.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/log_handle_cases.h"
#include "support/log_pipe.h"
#include "support/plugin_library.h"

namespace {

bool IsOpen(uint64_t handle) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0;
}

TEST(ExportTable, LogHandlesThatAreAbsentOrBrokenWriteNothingAndCrashNothing) {
    PluginLibrary plugin;
    LogPipe working, readEnd, unread;
    unread.CloseRead();
    // A value that names no handle of this process: handles are multiples of four, and this
    // table holds far fewer.
    constexpr uint64_t kNotOpen = 0x7FFFF0;
    ASSERT_FALSE(IsOpen(kNotOpen));
    const LogHandleCase cases[] = {
        // The same calls with logs that work: each of them has lines to write.
        {"working", working.WriteEnd(), working.WriteEnd(), &working, true, true},
        {"zero", 0, 0, nullptr, false, false},
        {"INVALID_HANDLE_VALUE", ~0ull, ~0ull, nullptr, false, false},
        {"not open", kNotOpen, kNotOpen + 4, nullptr, false, false},
        {"a read end", readEnd.ReadEnd(), readEnd.ReadEnd(), &readEnd, false, true},
        {"a pipe nobody reads", unread.WriteEnd(), unread.WriteEnd(), nullptr, false, true},
    };
    for (const LogHandleCase& c : cases) CheckLogHandles(plugin, c, IsOpen);
    void* encoder = plugin.Create(nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(plugin.Destroy(encoder), 1);
}

}  // namespace
