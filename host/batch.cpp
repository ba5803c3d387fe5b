/*
 * Runs a list of jobs on several threads that draw the next index from one atomic counter, and
 * stores each outcome at its job's index, so the order of finishing does not matter. A job holds a
 * progress slot while it converts, and its failure becomes an outcome and a line on the board.
 * After an interruption is requested, the jobs still waiting are drawn as before but come back
 * marked as not started.
 */
#include "host/batch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "host/interrupt_watch.h"
#include "host/os.h"

namespace host {
namespace {

ConversionOutcome NotStarted() {
    ConversionOutcome outcome;
    outcome.interrupted = true;
    outcome.error = "not started: interrupted";
    return outcome;
}

ConversionOutcome RunOne(const Plugin& plugin, const ConversionJob& job,
                         const ConversionSettings& settings, ProgressBoard& board) {
    // Checked before a slot is taken, so a skipped job never appears on the board.
    if (settings.interrupts != nullptr && settings.interrupts->Requested()) return NotStarted();
    const int slot = board.Start(os::BaseName(job.input));
    ConversionOutcome outcome;
    // An exception that left a worker thread's function would end the whole process, so it is
    // turned into an outcome here.
    try {
        outcome =
            ConvertFile(plugin, job, settings, [&](int64_t frames, int64_t total, uint32_t rate) {
                board.Advance(slot, frames, total, rate);
            });
    } catch (const std::exception& failure) {
        // Out of memory and the like end this job only.
        outcome.ok = false;
        outcome.error = failure.what();
    }
    // Reached after a caught exception too, so the slot is given back either way.
    board.Finish(slot);
    // An interruption is told once for the whole run.
    if (!outcome.ok && !outcome.interrupted)
        board.Message("enchost: " + job.input + ": " + outcome.error);
    return outcome;
}

}  // namespace

std::vector<ConversionOutcome> RunBatch(const Plugin& plugin,
                                        const std::vector<ConversionJob>& jobs,
                                        const ConversionSettings& settings, int threads,
                                        ProgressBoard& board) {
    std::vector<ConversionOutcome> outcomes(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add returns the old value, so no two threads get the same index. With 3 jobs and 2
        // threads the draws are 0 to 4, and 3 and 4 each end one worker.
        for (size_t index; (index = next.fetch_add(1)) < jobs.size();) {
            // Needs no lock: each index is written by one thread and the vector is not resized
            // meanwhile.
            outcomes[index] = RunOne(plugin, jobs[index], settings, board);
        }
    };
    // A thread count below 1 becomes 1, and there are no more threads than jobs: 3 jobs with 8
    // threads use 3.
    const size_t count = std::min(jobs.size(), static_cast<size_t>(std::max(threads, 1)));
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();  // the calling thread is one of the workers
    return outcomes;
}

}  // namespace host
