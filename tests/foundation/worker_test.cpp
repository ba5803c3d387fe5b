/*
 * Tests a thread wrapper that is stopped through an event, together with the named events and the
 * lock beside it. Start hands a function its stop event and a time limit for stopping, and Stop
 * signals that event and may wait for the end. The central cases are threads that end late or not
 * in time: a stop may give up on one, and neither a restart nor the worker's destruction may then
 * break what that thread still uses. Flags are shared pointers to atomics, since a thread can
 * outlive the scope that started it.
 */
#include "foundation/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "foundation/lock.h"

namespace {

using namespace std::chrono_literals;

// A thread function that ends when its stop event is signalled.
Worker::Function Obedient(std::shared_ptr<std::atomic<int>> passes) {
    // The counter is captured by value as a shared pointer, so it stays valid for as long as the
    // thread runs.
    return [passes](const Event& stop) {
        while (!stop.IsSignalled()) {
            ++*passes;
            std::this_thread::sleep_for(1ms);
        }
    };
}

TEST(Worker, StopWithoutWaitOnAnEndedThreadOnlySignals) {
    Worker worker;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(worker.Start([ran](const Event&) { *ran = true; }, 0));
    while (!worker.HasEnded()) std::this_thread::sleep_for(1ms);
    // The thread is already over, yet the call must still signal the event, and it must not mark
    // the worker as suspended.
    worker.Stop(false);
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(worker.StopEvent().IsSignalled());
    EXPECT_FALSE(worker.IsSuspended());
}

TEST(Worker, StopWithoutLimitWaitsForTheThreadToEnd) {
    Worker worker;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(worker.Start(
        [finished](const Event& stop) {
            // The minute is only an upper bound: the stop below signals the event and ends this
            // wait early.
            stop.Wait(60000);
            std::this_thread::sleep_for(120ms);  // ends well after the signal
            *finished = true;
        },
        0));
    // The flag is set 120 ms after the signal, so finding it set right after this call shows that
    // Stop waited for the thread. The limit of 0 given to Start means no time limit.
    worker.Stop(true);
    EXPECT_TRUE(*finished);
    EXPECT_TRUE(worker.HasEnded());
}

TEST(Worker, AStopThatTimesOutMarksTheThreadSuspendedAndTheNextStartWaitsAgain) {
    Worker worker;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Ignores its stop event; only the test lets it go.
    ASSERT_TRUE(worker.Start(
        [release, ended](const Event&) {
            while (!*release) std::this_thread::sleep_for(1ms);
            *ended = true;
        },
        100));
    const auto before = std::chrono::steady_clock::now();
    worker.Stop(true);
    // The thread ignores the signal, so Stop has to use up its full 100 ms before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_TRUE(worker.IsSuspended());
    EXPECT_FALSE(*ended);

    // Start blocks this thread until the old function ends, so another thread has to release it.
    // The 50 ms delay makes it likely that Start is already waiting by then.
    std::thread releaser([release] {
        std::this_thread::sleep_for(50ms);
        *release = true;
    });
    auto passes = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(worker.Start(Obedient(passes), 0));
    releaser.join();
    // The new thread runs only once the old one has ended.
    EXPECT_TRUE(*ended);
    EXPECT_FALSE(worker.IsSuspended());
    worker.Stop(true);
    EXPECT_TRUE(worker.HasEnded());
}

// Captured by a thread function; its destructor takes a while, as freeing what a library's
// thread shared may, and says when it is done.
class SlowToGo {
  public:
    explicit SlowToGo(std::shared_ptr<std::atomic<bool>> gone) : gone_(std::move(gone)) {}
    ~SlowToGo() {
        // The pause comes before the flag is set, so a worker that reported the end too early
        // would be caught with the flag still false.
        std::this_thread::sleep_for(60ms);
        *gone_ = true;
    }
    // A copy would run the destructor as well and set the flag while the original was still alive.
    SlowToGo(const SlowToGo&) = delete;
    SlowToGo& operator=(const SlowToGo&) = delete;

  private:
    std::shared_ptr<std::atomic<bool>> gone_;
};

// Both ways to learn of the end, a waiting stop and polling, must cover the destruction of the
// captures and not just the return of the function.
TEST(Worker, AThreadHasEndedOnlyOnceWhatItsFunctionCapturedIsGone) {
    enum class Learn { StopAndWait, PollHasEnded };
    for (Learn learn : {Learn::StopAndWait, Learn::PollHasEnded}) {
        SCOPED_TRACE(learn == Learn::StopAndWait ? "Stop(true)" : "HasEnded()");
        auto gone = std::make_shared<std::atomic<bool>>(false);
        Worker worker;
        auto captured = std::make_shared<SlowToGo>(gone);
        ASSERT_TRUE(worker.Start([captured](const Event& stop) { stop.Wait(60000); }, 0));
        captured.reset();  // the thread's function holds the last reference
        if (learn == Learn::StopAndWait) {
            worker.Stop(true);
        } else {
            worker.Stop(false);
            while (!worker.HasEnded()) std::this_thread::sleep_for(1ms);
        }
        // There is no waiting here on purpose: the flag must already be set. The worker also still
        // holds its thread, because ending is not the same as being destroyed.
        EXPECT_TRUE(*gone);
        EXPECT_TRUE(worker.HasThread());
        EXPECT_FALSE(worker.IsSuspended());
    }
}

TEST(Worker, AThreadAStopGaveUpOnKeepsItsEventAndCapturesAfterTheWorkerIsGone) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    // -1 means the thread has not looked at its event yet; it later stores 1 for signalled or 0
    // for not.
    auto sawStop = std::make_shared<std::atomic<int>>(-1);
    auto gone = std::make_shared<std::atomic<bool>>(false);
    {
        Worker worker;
        auto captured = std::make_shared<SlowToGo>(gone);
        ASSERT_TRUE(worker.Start(
            [release, sawStop, captured](const Event& stop) {
                while (!*release) std::this_thread::sleep_for(1ms);
                *sawStop = stop.IsSignalled() ? 1 : 0;
            },
            30));
        captured.reset();
    }  // the stop gives up after 30 ms and the worker lets the thread go
    // Still -1, so the thread was running when the worker went away, and what it does next happens
    // without a worker.
    EXPECT_EQ(*sawStop, -1);
    *release = true;
    // The thread can no longer be joined, so the test polls, for about five seconds at least
    // before it gives up.
    for (int i = 0; i < 5000 && !*gone; ++i) std::this_thread::sleep_for(1ms);
    // The event had to stay open and signalled after the worker was destroyed for the thread to
    // read 1 here.
    EXPECT_EQ(*sawStop, 1);
    EXPECT_TRUE(*gone);
}

// The three workers start back to back and stay alive together. Events with equal names are one
// event, so a repeated name would let one worker's stop end another's thread.
TEST(Worker, EventNamesAreUniqueEvenWithinOneMillisecond) {
    Worker first, second, third;
    auto passes = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(first.Start(Obedient(passes), 0));
    ASSERT_TRUE(second.Start(Obedient(passes), 0));
    ASSERT_TRUE(third.Start(Obedient(passes), 0));
    WideString nameA = first.StopEvent().Name(), nameB = second.StopEvent().Name(),
               nameC = third.StopEvent().Name();
    // The second minus is optional because the number in the name may be negative.
    const std::regex pattern("TRDEVTQ--?[0-9]+");
    EXPECT_TRUE(std::regex_match(std::string(nameA.Narrow()), pattern)) << nameA.Narrow();
    EXPECT_NE(nameA.View(), nameB.View());
    EXPECT_NE(nameB.View(), nameC.View());
    EXPECT_NE(nameA.View(), nameC.View());
}

TEST(Worker, DestroyStopsTheThreadAndARestartGetsAFreshEvent) {
    auto passes = std::make_shared<std::atomic<int>>(0);
    Worker worker;
    ASSERT_TRUE(worker.Start(Obedient(passes), 0));
    const WideString firstName = worker.StopEvent().Name();
    // Held open here, the first event outlives its thread, so its name stays taken and the
    // restart cannot come back to that event however quickly it runs.
    Event first;
    // False means the name already existed and this object joined that event instead of making a
    // new one.
    EXPECT_FALSE(first.Create(firstName.Text()));
    ASSERT_TRUE(worker.Start(Obedient(passes), 0));
    EXPECT_TRUE(first.IsSignalled());  // the restart stopped the first thread through it
    EXPECT_NE(worker.StopEvent().Name().View(), firstName.View());
    // The new thread would end at once if it were given the signalled event of the first.
    EXPECT_FALSE(worker.StopEvent().IsSignalled());
    worker.Destroy();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_FALSE(worker.StopEvent().IsOpen());
}

// Two events with one name share a single state, so a signal or reset through either shows in
// both. Once both are closed the name is free, and creating it again gives a new, unsignalled
// event.
TEST(Event, NamesAreSharedWhileAnEventLives) {
    Event a, b, c;
    EXPECT_TRUE(a.Create(u"worker-test-event"));
    EXPECT_FALSE(b.Create(u"worker-test-event"));
    a.Signal();
    EXPECT_TRUE(b.IsSignalled());
    b.Reset();
    EXPECT_FALSE(a.IsSignalled());
    a.Close();
    b.Close();
    EXPECT_TRUE(c.Create(u"worker-test-event"));
    EXPECT_FALSE(c.IsSignalled());
    Event unnamed1, unnamed2;
    EXPECT_TRUE(unnamed1.Create());
    EXPECT_TRUE(unnamed2.Create());
}

TEST(Lock, GuardsAndMarks) {
    Lock lock;
    lock.Acquire();  // no mutex yet: nothing happens
    EXPECT_FALSE(lock.IsLocked());
    lock.Create();
    int counter = 0;
    // The thread uses the lock and the counter by reference, so it has to be joined before either
    // goes out of scope.
    std::thread other([&] {
        for (int i = 0; i < 100000; ++i) {
            LockHold hold(lock);
            ++counter;
        }
    });
    for (int i = 0; i < 100000; ++i) {
        LockHold hold(lock);
        ++counter;
    }
    other.join();
    // The counter is a plain int, so if the two loops were not kept apart, increments could be
    // lost and the sum could fall short of 200000.
    EXPECT_EQ(counter, 200000);
    EXPECT_FALSE(lock.IsLocked());
    lock.Close();
}

}  // namespace
