/*
 * Holds a thread in its body with a flag, then checks that WaitEnded reports the end once the
 * body's captures are destroyed, even before Join.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace platform {
namespace {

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
