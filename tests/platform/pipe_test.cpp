/*
 * Checks the pipe calls and the named events: waiting for data or a stop, writing with a time
 * limit, duplicating an end, and sharing an event by name. PipePair owns both ends, and tests
 * reset one to act out a reader or writer that has gone.
 */
#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"

namespace platform {
namespace {

struct PipePair {
    PipePair() {
        NativeHandle r = kInvalidHandle, w = kInvalidHandle;
        EXPECT_TRUE(CreatePipe(r, w).Ok());
        readEnd.Reset(r);
        writeEnd.Reset(w);
    }
    OwnedHandle readEnd, writeEnd;
};

std::shared_ptr<NativeEvent> UnnamedEvent() {
    // Starts as true so that Create has to clear it for a new event.
    bool existed = true;
    auto event = NativeEvent::Create(u"", existed);
    EXPECT_FALSE(existed);
    return event;
}

TEST(Pipe, WaitTellsDataStopAndTimeOutApart) {
    PipePair pipe;
    const auto stop = UnnamedEvent();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(WaitReadableOrStop(pipe.readEnd.Get(), *stop, 30), PipeWait::TimedOut);
    stop->Signal();
    EXPECT_EQ(WaitReadableOrStop(pipe.readEnd.Get(), *stop, 5000), PipeWait::Stopped);
    // Without a pipe to watch, the stop event alone still ends the wait.
    EXPECT_EQ(WaitReadableOrStop(kInvalidHandle, *stop, 5000), PipeWait::Stopped);
    ASSERT_EQ(WritePipe(pipe.writeEnd.Get(), "abc", 3, 1000), PipeWrite::Written);
    // The event is still signalled here, so waiting data takes precedence over a stop.
    EXPECT_EQ(WaitReadableOrStop(pipe.readEnd.Get(), *stop, 5000), PipeWait::Readable);
    EXPECT_EQ(BytesWaiting(pipe.readEnd.Get()), 3);
    // The fourth byte stays zero and terminates the three that are read.
    char back[4] = {};
    EXPECT_EQ(ReadHandle(pipe.readEnd.Get(), back, sizeof back), 3);
    EXPECT_EQ(std::string(back), "abc");
    // Every writer gone is readable too, and reads as the end of the data.
    stop->Reset();
    pipe.writeEnd.Reset();
    EXPECT_EQ(WaitReadableOrStop(pipe.readEnd.Get(), *stop, 5000), PipeWait::Readable);
    EXPECT_EQ(ReadHandle(pipe.readEnd.Get(), back, sizeof back), 0);
}

// A reader that takes nothing stalls the write after the wait; one that has gone fails it; a
// slow but steady one is waited for.
TEST(Pipe, WriteStallsOnAFullPipeAndFailsOnAGoneReader) {
    // At 1 MiB it is more than a default pipe holds, so the write cannot finish without a reader.
    const std::vector<char> block(1 << 20, 'x');
    {
        PipePair pipe;
        const uint32_t started = TickCount();
        EXPECT_EQ(WritePipe(pipe.writeEnd.Get(), block.data(), block.size(), 200),
                  PipeWrite::Stalled);
        const uint32_t waited = TickCount() - started;
        // Slightly under the 200 asked for, to allow for a coarse clock. The unsigned difference
        // stays right if the counter wraps.
        EXPECT_GE(waited, 190u);
        EXPECT_LT(waited, 10000u);
    }
    {
        PipePair pipe;
        pipe.readEnd.Reset();
        // 16 bytes would fit into the pipe, so only the missing reader can cause the failure, and
        // it must arrive as a result, not as a signal that ends the test.
        EXPECT_EQ(WritePipe(pipe.writeEnd.Get(), block.data(), 16, 200), PipeWrite::Failed);
        EXPECT_FALSE(WriteHandle(pipe.writeEnd.Get(), block.data(), 16));
    }
    EXPECT_EQ(WritePipe(kInvalidHandle, block.data(), 16, 200), PipeWrite::Failed);
}

TEST(Pipe, DuplicateNamesTheSameEnd) {
    PipePair pipe;
    OwnedHandle copy(DuplicateHandle(pipe.writeEnd.Get()));
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy.Get(), pipe.writeEnd.Get());
    ASSERT_TRUE(WriteHandle(copy.Get(), "z", 1));
    char back = 0;
    EXPECT_EQ(ReadHandle(pipe.readEnd.Get(), &back, 1), 1);
    EXPECT_EQ(back, 'z');
    EXPECT_EQ(DuplicateHandle(kInvalidHandle), kInvalidHandle);
}

TEST(NativeEvent, NamesAreSharedWhileAHolderLives) {
    bool existed = true;
    auto first = NativeEvent::Create(u"pipe-test-event-\u00e9", existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    auto second = NativeEvent::Create(u"pipe-test-event-\u00e9", existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed);
    first->Signal();
    EXPECT_TRUE(second->Wait(1000));
    // Both holders have to go. If the old event survived, it would be found again, still
    // signalled.
    first.reset();
    second.reset();
    auto fresh = NativeEvent::Create(u"pipe-test-event-\u00e9", existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(fresh->IsSignalled());
}

}  // namespace
}  // namespace platform
