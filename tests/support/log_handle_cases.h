#pragma once
// The calls that check one set of log handles a host may hand over, shared by the descriptor
// form of the test and its Windows form: each call has a line to write, so a log that works
// shows them, and one that does not must neither crash the plug-in nor be closed by it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/log_pipe.h"
#include "support/plugin_library.h"

struct LogHandleCase {
    const char* name;
    uint64_t errors, trace;
    LogPipe* shows;  // where a line would arrive, if anywhere
    bool written;
    bool open;  // the handles are the host's, and stay open
};

template <typename IsOpen>
void CheckLogHandles(PluginLibrary& plugin, const LogHandleCase& c, IsOpen isOpen) {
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
        EXPECT_TRUE(isOpen(c.errors) && isOpen(c.trace));
    }
}
