#pragma once
// LAME's standard error. LAME writes progress there all the time, so the pipe is drained on a
// thread of its own that never lets it fill, whether or not anyone else reads the child; only
// the last few kilobytes are kept, enough for the message LAME ended with.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/event.h"
#include "foundation/wide_string.h"
#include "platform/handle.h"
#include "platform/thread.h"

class LameMessages {
  public:
    static constexpr size_t kKeptBytes = 4096;

    LameMessages();
    ~LameMessages();
    LameMessages(const LameMessages&) = delete;
    LameMessages& operator=(const LameMessages&) = delete;

    // Starts draining a new pipe and returns the end the child writes to, which the caller
    // closes once the child has it. kInvalidHandle when no pipe or thread could be had: the
    // child's messages then go nowhere, as a pipe nobody drains would stall it.
    platform::NativeHandle Open();
    // Reads what is still waiting, then ends the drain thread. The thread is joined, never left
    // running: a host may unload the library as soon as the conversion has ended, and the drain
    // never blocks, so the join is short. Call once the child has ended.
    void Finish();
    // LAME's last message: the last non-empty line of what was kept, as one line; empty when
    // it wrote nothing.
    WideString LastMessage() const;

    struct Context;

  private:
    std::unique_ptr<Context> context_;  // the drain thread's, while it runs
    Event stop_;
    platform::Thread drain_;
};

// The last line of text that holds more than blanks, trimmed, with control characters shown as
// blanks; lines end at CR (progress rewrites its line) or LF. Invalid UTF-8 becomes U+FFFD.
std::u16string LastLine(std::string_view text);
