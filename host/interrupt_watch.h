#pragma once
// Stopping an encode run on SIGINT, SIGTERM or SIGHUP. The jobs look at Requested() between
// blocks and before they commit a result; once asked, a job stops feeding, ends its conversion
// and keeps nothing. A LAME that has not ended a moment after the signal is killed, since a job
// can be stuck writing to one that has stopped reading.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/conversion.h"
#include "host/os_signals.h"

namespace host {

class InterruptWatch {
  public:
    // Construct it before any other thread of the run starts: they inherit the blocked signals.
    InterruptWatch();
    ~InterruptWatch();  // once interrupted, no child of this program outlives it
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The signal that asked the run to stop, 0 while none has. A signal counts from the moment
    // it arrives, before the watching thread has seen it: a LAME killed by the same Ctrl-C may
    // otherwise end its job a hair before the watch knows why.
    int Signal() const;
    bool Requested() const { return Signal() != 0; }

  private:
    void Watch();

    os::StopSignals signals_;
    std::atomic<int> signal_{0};
    std::thread watcher_;  // last: starts once everything it reads exists
};

// The one line an interrupted run ends with: the signal and the outputs that are complete.
std::string InterruptedLine(int signal, const std::vector<ConversionJob>& jobs,
                            const std::vector<ConversionOutcome>& outcomes);

// The exit status of a run ended by a signal, as shells report it.
inline int InterruptedStatus(int signal) {
    return 128 + signal;
}

}  // namespace host
