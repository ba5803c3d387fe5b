#pragma once
// A list of files converted by N worker threads, each job with its own encoder object.
#include <vector>

#include "host/conversion.h"
#include "host/progress.h"

namespace host {

// Outcomes in the order of jobs. Failures are reported on the board as they happen, one line
// each, and the remaining jobs still run.
std::vector<ConversionOutcome> RunBatch(const Plugin& plugin,
                                        const std::vector<ConversionJob>& jobs,
                                        const ConversionSettings& settings, int threads,
                                        ProgressBoard& board);

}  // namespace host
