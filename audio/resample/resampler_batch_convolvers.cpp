#include "audio/resample/resampler_batch_convolvers.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

std::size_t PointsOf(const ResamplerSpectraKey& key) {
    return clSplitConvolver::PointsFor(key.tapCount, key.factor, key.inputs, key.length, key.use);
}

double TransformCost(std::size_t points) {
    const double size = static_cast<double>(points);
    return size * std::log2(size);
}

// Per point, the transforms that make a filter's spectra took about 1.25 times as long as a
// batch's (1.0 to 1.4 over the four engines at 12288 to 49152 points; the folded engine's also
// convolve its two filters first, and about 2): they run on fresh memory, and the spectra are
// written out whole.
constexpr double kMakingCost = 1.25;

}  // namespace

void clBatchConvolvers::Prepare(int mostSteps, std::size_t lanes, const KeyFor& keyFor,
                                const MakeTaps& makeTaps) {
    mostSteps_ = mostSteps;
    lanes_ = lanes;
    most_.Prepare(CachedSpectra(keyFor(mostSteps), makeTaps));
    fewer_.assign(static_cast<std::size_t>(mostSteps), std::nullopt);
}

// Every use runs O + 1 transforms a lane per batch (one per phase or phase stream, and one the
// other way); the spectra take one per phase.
bool clBatchConvolvers::MakingPays(std::size_t points, int factor) const {
    const double o = static_cast<double>(factor);
    const double saved = static_cast<double>(lanes_) * (o + 1.0) *
                         (TransformCost(most_.Points()) - TransformCost(points));
    return saved > kMakingCost * o * TransformCost(points);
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
    if (fewer) return *fewer;
    const ResamplerSpectraKey key = keyFor(holding);
    std::shared_ptr<const clSplitConvolver::Filter> spectra = KeptSpectra(key);
    if (spectra == nullptr) {
        if (!MakingPays(points, key.factor)) return most_;
        spectra = CachedSpectra(key, makeTaps);
    }
    fewer.emplace();
    fewer->Prepare(std::move(spectra));
    return *fewer;
}
