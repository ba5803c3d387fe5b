#pragma once
// A generous limit on how long one scope of a test may take. A test that hangs would otherwise
// hold its whole binary until CI gives up, with nothing to say which call never returned; a
// thread that hangs cannot be taken back, so when the limit passes the process ends at once,
// failing, with a line naming the test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class TimeBound {
  public:
    explicit TimeBound(std::chrono::seconds limit)
        : watchdog_([this, limit] {
              std::unique_lock<std::mutex> hold(mutex_);
              if (ended_.wait_for(hold, limit, [this] { return scopeEnded_; })) return;
              const ::testing::TestInfo* test =
                  ::testing::UnitTest::GetInstance()->current_test_info();
              std::fprintf(stderr, "%s.%s still running after %lld s: it hangs\n",
                           test != nullptr ? test->test_suite_name() : "?",
                           test != nullptr ? test->name() : "?",
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~TimeBound() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            scopeEnded_ = true;
        }
        ended_.notify_one();
        watchdog_.join();
    }
    TimeBound(const TimeBound&) = delete;
    TimeBound& operator=(const TimeBound&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool scopeEnded_ = false;
    std::thread watchdog_;  // last: it starts once the members it waits on exist
};
