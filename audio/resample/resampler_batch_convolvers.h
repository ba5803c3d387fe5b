#pragma once

// The long filter's convolvers of one engine, by the steps of a batch. Batches hold the most
// steps the engine chose, but the stream's last is cut short where the input ends: on the
// transform of the most steps, most of a short file's work would go to silence past its end. A
// batch of fewer steps runs on the smallest transform that holds them instead, made the first
// time a stream needs it.
//
// Conventions: `keyFor(steps)` is the store's key of the spectra for a batch of that many steps;
// `makeTaps` gives the filter, as the store wants it, when the spectra must be made.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "audio/resample/resampler_cached_products.h"
#include "audio/resample/resampler_split_convolver.h"

class clBatchConvolvers {
  public:
    using KeyFor = std::function<ResamplerSpectraKey(int)>;
    using MakeTaps = std::function<std::vector<double>()>;

    // The convolver of a batch of `mostSteps`, made now; the others wait for For.
    void Prepare(int mostSteps, const KeyFor& keyFor, const MakeTaps& makeTaps);
    const clSplitConvolver& Most() const { return most_; }
    // The convolver of a batch of `steps`, at most the most steps: the most steps' own when no
    // smaller transform holds them.
    clSplitConvolver& For(int steps, const KeyFor& keyFor, const MakeTaps& makeTaps);

  private:
    int mostSteps_ = 1;
    clSplitConvolver most_;
    // By the most steps of each smaller size; empty until a batch of that size first comes.
    std::vector<std::optional<clSplitConvolver>> fewer_;
};
