/*
 * Starts a thread that spins on a flag, sets its priority from outside, and has the thread read
 * its own nice value once the flag lets it go.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>

namespace platform {
namespace {

// The priority reaches the thread whether it is set before or after the thread has started.
TEST(Thread, PriorityReachesTheRunningThread) {
    for (const bool early : {true, false}) {
        Thread thread;
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto running = std::make_shared<std::atomic<bool>>(false);
        // Starting at -100, outside the nice range, shows when the body never stored a value.
        auto nice = std::make_shared<std::atomic<int>>(-100);
        ASSERT_TRUE(thread
                        .Start([=] {
                            running->store(true);
                            while (!release->load()) {
                            }
                            // On Linux this gives the calling thread's own nice value; release is
                            // stored after SetPriority, so the new priority is already set.
                            nice->store(::getpriority(PRIO_PROCESS, 0));
                        })
                        .Ok());
        if (!early) {
            while (!running->load()) {
            }
        }
        thread.SetPriority(ThreadPriority::BelowNormal);
        release->store(true);
        ASSERT_TRUE(thread.WaitEnded(10000));
        thread.Join();
        EXPECT_EQ(nice->load(), 5) << (early ? "early" : "late");
    }
}

}  // namespace
}  // namespace platform
