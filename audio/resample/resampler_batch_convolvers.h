#pragma once

// The long filter's convolvers of one engine, by the steps of a batch. Batches hold the most
// steps the engine chose, but the stream's last is cut short where the input ends: on the
// transform of the most steps, most of a short file's work would go to silence past its end. A
// batch of fewer steps runs on the smallest transform that holds them instead, when that pays:
// its spectra are kept in the store already, or making them costs less than the smaller
// transform saves this batch. Made the first time a stream needs it.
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

    // The convolver of a batch of `mostSteps`, made now; the others wait for For. `lanes`: the
    // blocks each batch convolves, which the smaller transform saves on.
    void Prepare(int mostSteps, std::size_t lanes, const KeyFor& keyFor, const MakeTaps& makeTaps);
    const clSplitConvolver& Most() const { return most_; }
    // The convolver of a batch of `steps`, at most the most steps: the most steps' own when no
    // smaller transform holds them or the smaller one does not pay.
    clSplitConvolver& For(int steps, const KeyFor& keyFor, const MakeTaps& makeTaps);

  private:
    // Whether making the spectra of `points` costs less than running this batch on them saves.
    bool MakingPays(std::size_t points, int factor) const;

    int mostSteps_ = 1;
    std::size_t lanes_ = 1;
    clSplitConvolver most_;
    // By the most steps of each smaller size; empty until a batch of that size first takes it.
    std::vector<std::optional<clSplitConvolver>> fewer_;
};
