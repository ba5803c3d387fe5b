#include "host/interrupt_watch.h"

#include <chrono>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Ended input, a LAME flushes its last frames in milliseconds; one that takes longer is stuck.
constexpr auto kGrace = std::chrono::milliseconds(1000);
constexpr int kKillPassMs = 100;

}  // namespace

InterruptWatch::InterruptWatch() : watcher_([this] { Watch(); }) {}

InterruptWatch::~InterruptWatch() {
    signals_.Cancel();
    watcher_.join();
    if (signal_.load() != 0) os::KillOwnChildren(1000);
}

int InterruptWatch::Signal() const {
    const int seen = signal_.load();
    return seen != 0 ? seen : signals_.Pending();
}

void InterruptWatch::Watch() {
    Clock::time_point since;
    for (;;) {
        const int pending = signals_.WaitPending(signal_.load() == 0 ? -1 : kKillPassMs);
        if (pending < 0) return;
        if (pending > 0) {
            // Stored before it is taken, so that Signal() never misses it in between.
            int none = 0;
            if (signal_.compare_exchange_strong(none, pending)) since = Clock::now();
            signals_.Discard();
        }
        if (signal_.load() != 0 && Clock::now() - since >= kGrace) os::KillOwnChildren(0);
    }
}

std::string InterruptedLine(int signal, const std::vector<ConversionJob>& jobs,
                            const std::vector<ConversionOutcome>& outcomes) {
    std::string complete;
    for (size_t i = 0; i < jobs.size() && i < outcomes.size(); ++i) {
        if (outcomes[i].ok) complete += (complete.empty() ? "" : ", ") + jobs[i].output;
    }
    return "enchost: interrupted by " + os::SignalName(signal) + "; " +
           (complete.empty() ? "no file is complete" : "complete: " + complete);
}

}  // namespace host
