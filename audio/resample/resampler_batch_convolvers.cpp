#include "audio/resample/resampler_batch_convolvers.h"

void clBatchConvolvers::Prepare(int mostSteps, const KeyFor& keyFor, const MakeTaps& makeTaps) {
    mostSteps_ = mostSteps;
    most_.Prepare(CachedSpectra(keyFor(mostSteps), makeTaps));
    fewer_.assign(static_cast<std::size_t>(mostSteps), std::nullopt);
}

clSplitConvolver& clBatchConvolvers::For(int steps, const KeyFor& keyFor,
                                         const MakeTaps& makeTaps) {
    if (steps <= 0 || steps >= mostSteps_) return most_;
    std::optional<clSplitConvolver>& fewer = fewer_[static_cast<std::size_t>(steps)];
    if (fewer) return *fewer;
    const ResamplerSpectraKey key = keyFor(steps);
    const std::size_t points =
        clSplitConvolver::PointsFor(key.tapCount, key.factor, key.inputs, key.length, key.use);
    // The most steps' spectra serve every shorter batch of their size, and are made already.
    if (points >= most_.Points()) return most_;
    fewer.emplace();
    fewer->Prepare(CachedSpectra(key, makeTaps));
    return *fewer;
}
