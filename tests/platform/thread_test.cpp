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
        auto nice = std::make_shared<std::atomic<int>>(-100);
        ASSERT_TRUE(thread
                        .Start([=] {
                            running->store(true);
                            while (!release->load()) {
                            }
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

TEST(Thread, EndIsSeenAfterTheBodyAndWhatItCapturedAreGone) {
    Thread thread;
    EXPECT_TRUE(thread.HasEnded());
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    auto release = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(thread
                    .Start([captured = std::move(captured), release] {
                        while (!release->load()) {
                        }
                    })
                    .Ok());
    EXPECT_FALSE(thread.WaitEnded(20));
    EXPECT_FALSE(thread.HasEnded());
    release->store(true);
    ASSERT_TRUE(thread.WaitEnded(10000));
    EXPECT_TRUE(watch.expired());
    thread.Join();
    EXPECT_TRUE(thread.IsStarted());
    thread.LetGo();
    EXPECT_FALSE(thread.IsStarted());
}

}  // namespace
}  // namespace platform
