#include "audio/resample/resampler_batch_convolvers.h"

namespace {

std::size_t PointsOf(const ResamplerSpectraKey& key) {
    return clSplitConvolver::PointsFor(key.tapCount, key.factor, key.inputs, key.length, key.use);
}

}  // namespace

void clBatchConvolvers::Prepare(int mostSteps, const KeyFor& keyFor, const MakeTaps& makeTaps) {
    mostSteps_ = mostSteps;
    most_.Prepare(CachedSpectra(keyFor(mostSteps), makeTaps));
    fewer_.assign(static_cast<std::size_t>(mostSteps), std::nullopt);
}

clSplitConvolver& clBatchConvolvers::For(int steps, const KeyFor& keyFor,
                                         const MakeTaps& makeTaps) {
    if (steps <= 0 || steps >= mostSteps_) return most_;
    const std::size_t points = PointsOf(keyFor(steps));
    // The most steps' spectra serve every shorter batch of their size, and are made already.
    if (points >= most_.Points()) return most_;
    // One set of spectra per size, made for the most steps it holds, serves every batch of that
    // size: the store then keeps one product per size, whatever length a stream ends at.
    int holding = steps;
    while (holding + 1 < mostSteps_ && PointsOf(keyFor(holding + 1)) == points) ++holding;
    std::optional<clSplitConvolver>& fewer = fewer_[static_cast<std::size_t>(holding)];
    if (!fewer) {
        fewer.emplace();
        fewer->Prepare(CachedSpectra(keyFor(holding), makeTaps));
    }
    return *fewer;
}
