/*
 * Checks priority and suspension on threads that spin on shared atomics, which the test reads and
 * sets from outside.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>

namespace platform {
namespace {

TEST(Win32Thread, PriorityReachesTheRunningThread) {
    struct Case {
        ThreadPriority priority;
        int seen;
    } cases[] = {{ThreadPriority::Idle, THREAD_PRIORITY_IDLE},
                 {ThreadPriority::BelowNormal, THREAD_PRIORITY_BELOW_NORMAL},
                 {ThreadPriority::AboveNormal, THREAD_PRIORITY_ABOVE_NORMAL}};
    for (const Case& c : cases) {
        Thread thread;
        auto release = std::make_shared<std::atomic<bool>>(false);
        // -100 matches no expected priority, so a body that never stored its reading fails the
        // comparison.
        auto seen = std::make_shared<std::atomic<int>>(-100);
        ASSERT_TRUE(thread
                        .Start([=] {
                            while (!release->load()) {
                            }
                            seen->store(::GetThreadPriority(::GetCurrentThread()));
                        })
                        .Ok());
        // Set before release, so the thread reads its priority after the change.
        thread.SetPriority(c.priority);
        release->store(true);
        ASSERT_TRUE(thread.WaitEnded(10000));
        thread.Join();
        EXPECT_EQ(seen->load(), c.seen);
    }
}

// The system stops a thread that runs on regardless, and it goes on from where it stood.
TEST(Win32Thread, SuspendStopsTheThreadUntilResumed) {
    Thread thread;
    auto count = std::make_shared<std::atomic<uint64_t>>(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(thread
                    .Start([=] {
                        while (!release->load()) count->fetch_add(1);
                    })
                    .Ok());
    // Waits until the body is counting, so that Suspend meets a loop already under way.
    while (count->load() == 0) {
    }
    ASSERT_TRUE(thread.Suspend());
    const uint64_t stopped = count->load();
    ::Sleep(50);
    // An unchanged count after 50 ms shows that the loop has stopped.
    EXPECT_EQ(count->load(), stopped);
    // The suspended thread cannot see the flag, so the wait of 50 ms runs out; after Resume it
    // leaves the loop and ends.
    release->store(true);
    EXPECT_FALSE(thread.WaitEnded(50));
    thread.Resume();
    ASSERT_TRUE(thread.WaitEnded(10000));
    thread.Join();
    // Once the thread has ended and been joined there is nothing to suspend.
    EXPECT_FALSE(thread.Suspend());
}

}  // namespace
}  // namespace platform
