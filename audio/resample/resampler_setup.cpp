#include "audio/resample/resampler.h"

#include "audio/resample/vector_kernels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kPlanePadding = 40;  // doubles: five cache lines

// The full convolution of two filters, a row of the long one's products at a time: done one
// product at a time, it was a good part of a whole-factor setup. Each sum takes its products in
// the same order, so the values are the same.
std::vector<double> Convolution(const std::vector<double>& shorter,
                                const std::vector<double>& longer) {
    std::vector<double> out(shorter.size() + longer.size() - 1, 0.0);
    for (std::size_t k = 0; k < shorter.size(); ++k)
        vector_kernels::AddScaled(out.data() + k, longer.data(), shorter[k], longer.size());
    return out;
}

}  // namespace

bool clResampler::Setup(const clWaveFormat& source, std::int32_t targetRate) {
    Reset();
    const WaveFormatRecord& record = source.Record();
    outputRate_ = targetRate;
    targetRate_ = targetRate;
    channels_ = record.nChannels;
    inputRate_ = static_cast<std::int32_t>(record.nSamplesPerSec);
    bytesPerSample_ = record.wBitsPerSample / 8;
    if (inputRate_ == outputRate_) return true;
    if (bytesPerSample_ == 0 || channels_ == 0) return false;
    for (const std::int32_t rate : {inputRate_, outputRate_}) {
        if (rate < kLowestRate || rate > kHighestRate) return false;
    }
    if (!DesignResampler(inputRate_, outputRate_, channels_, design_)) {
        design_ = ResamplerDesign{};
        return false;
    }
    PrepareEngine();
    PrepareBuffers();
    flushFrames_ = FramesToFlush();
    ready_ = true;
    return true;
}

// The silence must reach past both filters' delay, or the last input frames never come out;
// the taps and a few frames more cover the steps' rounding and the short filter's own reach.
// More silence changes no output frame (the stream is cut at its exact length) but costs a
// conversion of it: 16384 frames are two seconds at 8 kHz, most of a short file's time.
std::uint32_t clResampler::FramesToFlush() const {
    const double delay = std::ceil(design_.delayFrames * inputRate_ / outputRate_);
    return static_cast<std::uint32_t>(delay) + static_cast<std::uint32_t>(design_.polyphase.taps) +
           64;
}

// The long filter runs at 1 / O of its rate. The design's filter carries the real transform's
// 2 / N, which the split engine does not want.
//
// Up-sampling by a whole factor (O = 1, Fout = P x Fin) is one linear filter: the interpolation
// stage's zero-stuffed input convolved with the short filter and then the long one. Both are
// folded into one filter G that the split engine applies to the input at Fin, P phases at once;
// the short stage's dot products and the transforms at Fout are never computed.
void clResampler::PrepareEngine() {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const double scale = static_cast<double>(size) / 2.0;
    longFilter_.assign(design_.fftFilter.begin(), design_.fftFilter.begin() + design_.fftLength);
    for (double& tap : longFilter_) tap *= scale;
    folded_ = design_.up && design_.oversampling == 1;
    factor_ = design_.oversampling;
    std::vector<double> taps = longFilter_;
    if (folded_) {
        const PolyphaseTable& table = design_.polyphase;
        factor_ = table.phases;
        shortFilter_.resize(static_cast<std::size_t>(design_.polyphaseLength));
        for (std::size_t k = 0; k < shortFilter_.size(); ++k) {
            shortFilter_[k] =
                table.At(static_cast<int>(k % table.phases), static_cast<int>(k / table.phases));
        }
        taps = Convolution(shortFilter_, longFilter_);
    }
    foldedLength_ = folded_ ? taps.size() : 0;
    if (!design_.up) {
        const std::size_t o = static_cast<std::size_t>(factor_);
        inputHistory_ = (taps.size() + o - 1) / o - 1;
        residues_ = SplitByResidue(design_.polyphase, factor_);
        // The decimation's first tap lies at most T2 + O positions before a batch's first frame.
        lookback_ = static_cast<std::size_t>(design_.polyphase.taps) / o + 2;
    }
    batchSteps_ = ChooseBatchSteps(taps.size());
    plan_.assign(static_cast<std::size_t>(batchSteps_), StepPlan{});
    splitConvolver_.Prepare(taps, factor_, BatchInputs(batchSteps_), BatchLength(batchSteps_),
                            EngineUse());
}

clSplitConvolver::Use clResampler::EngineUse() const {
    if (!design_.up) return clSplitConvolver::Use::kPhases;
    return folded_ ? clSplitConvolver::Use::kInterleaved : clSplitConvolver::Use::kKeptOutputs;
}

// Input samples per channel the long filter takes for a batch of `steps`: up, one phase stream
// of the interpolated blocks, delayed by one at most; down, the input history and the inputs
// between the stuffed zeros; folded, the input frames of the steps.
std::size_t clResampler::BatchInputs(int steps) const {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    const std::size_t o = static_cast<std::size_t>(factor_);
    const std::size_t count = static_cast<std::size_t>(steps);
    if (folded_) return count * MostFramesPerStep();
    // Down, the steps' inputs sit O positions apart over their steps' positions.
    return design_.up ? (count * half + o - 1) / o + 1 : inputHistory_ + (count * half + o - 1) / o;
}

// Output positions of the long filter a batch of `steps` fills (down: its phases' results are
// positioned by the inputs alone).
std::size_t clResampler::BatchLength(int steps) const {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    if (folded_) return BatchInputs(steps) * static_cast<std::size_t>(factor_) + foldedLength_ - 1;
    return design_.up ? static_cast<std::size_t>(steps) * half : 0;
}

// A step of up-sampling needs the frames of its span and the short filter's taps beyond what
// the history holds, and the history never holds fewer than the taps less one.
std::size_t clResampler::MostFramesPerStep() const {
    const double half = static_cast<double>(design_.fftSize / 2);
    const double span =
        std::ceil(half * inputRate_ /
                  (static_cast<double>(design_.oversampling) * static_cast<double>(outputRate_)));
    return static_cast<std::size_t>(span) + 2 + static_cast<std::size_t>(design_.polyphase.taps);
}

// A step's block is about as long as the filter, so half of every transform is spent on the
// filter's tail. Several steps in one longer transform spread that over more outputs; the
// output is the same linear convolution. Beyond 16384 points the transforms' data no longer
// stays in the caches, and each point costs more (factors measured on the converter's pairs).
int clResampler::ChooseBatchSteps(std::size_t filterLength) const {
    constexpr int kMostSteps = 8;
    constexpr std::size_t kMostPoints = 65536;
    // Each phase keeps a spectrum and a result of the transform's size: 6 MB in all at most.
    constexpr std::size_t kMostPhasePoints = 196608;
    const auto cachePenalty = [](std::size_t points) {
        return points <= 16384 ? 1.0 : points <= 32768 ? 1.1 : 1.15;
    };
    const std::size_t o = static_cast<std::size_t>(factor_);
    int best = 1;
    double bestCost = 0.0;
    for (int steps = 1; steps <= kMostSteps; ++steps) {
        const std::size_t points = clSplitConvolver::PointsFor(
            filterLength, factor_, BatchInputs(steps), BatchLength(steps), EngineUse());
        if (steps > 1 && (points > kMostPoints || points * o > kMostPhasePoints)) break;
        const double size = static_cast<double>(points);
        const double cost = size * std::log2(size) * cachePenalty(points) / steps;
        if (steps == 1 || cost < bestCost) {
            best = steps;
            bestCost = cost;
        }
    }
    return best;
}

// Values per channel of the folded filter's output stream: from the frame the next output falls
// in, the frames read ahead of it (the short filter's reach and a step's taps), a batch's frames,
// and the filter's tail, all at P positions per frame.
std::size_t clResampler::FoldedStreamLength() const {
    const std::size_t p = static_cast<std::size_t>(factor_);
    const std::size_t ahead = static_cast<std::size_t>(design_.polyphaseLength) / p +
                              static_cast<std::size_t>(design_.polyphase.taps) + 4;
    return (ahead + BatchInputs(batchSteps_)) * p + foldedLength_;
}

void clResampler::PrepareBuffers() {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const std::size_t half = size / 2;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    const std::size_t taps = static_cast<std::size_t>(design_.polyphase.taps);
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const std::size_t longTail = static_cast<std::size_t>(design_.fftLength) - 1;
    for (int first = 0; first < channels_; first += 2) {
        Lane lane;
        lane.firstChannel = first;
        lane.width = std::min(2, channels_ - first);
        const std::size_t width = static_cast<std::size_t>(lane.width);
        if (folded_) {
            lane.carry.assign(FoldedStreamLength() * width, 0.0);
        } else if (design_.up) {
            // Power-of-two apart, the planes' streams would share cache sets and evict each
            // other.
            lane.plane = splitConvolver_.Points() + kPlanePadding;
            lane.streams = o;
            lane.work.assign((2 * o + 2) * lane.plane, 0.0);
            lane.carryPlane = (longTail + o - 1) / o + 2;
            lane.carry.assign(lane.carryPlane * width, 0.0);
        } else {
            // The decimation's padded taps read a little past the results.
            lane.plane = splitConvolver_.Points() + kPlanePadding +
                         static_cast<std::size_t>(residues_.width);
            lane.work.assign(2 * o * lane.plane, 0.0);
            lane.carry.assign(2 * o * lookback_, 0.0);
            lane.blockPlane = splitConvolver_.Points() + kPlanePadding;
            lane.blocks.assign(4 * lane.blockPlane, 0.0);
        }
        lanes_.push_back(std::move(lane));
    }
    if (folded_) {
        input_.assign(BatchInputs(batchSteps_) * channels, 0.0);
        scratch_.assign((half + 1) * channels, 0.0);
        historyFrames_ = (design_.polyphaseLength / 2) / (design_.rate1 / inputRate_) + 1;
    } else if (design_.up) {
        history_.assign((half + taps + 2) * channels, 0.0);
        scratch_.assign((size / (2 * o) + 1) * channels, 0.0);
        historyFrames_ = (design_.polyphaseLength / 2) / (design_.rate1 / inputRate_) + 1;
    } else {
        // A step decimates its N/2 + 1 positions at R1 to Fout: one output per R1 / Fout of them,
        // and one more where the positions' rounding falls that way.
        const std::size_t frames = (half + 1) * static_cast<std::size_t>(outputRate_) /
                                       static_cast<std::size_t>(design_.rate1) +
                                   2;
        scratch_.assign(frames * channels, 0.0);
    }
    Align();
}

namespace {

// The entry of an order table whose position is `position` modulo the phase count.
int PhaseAt(const PolyphaseTable& table, std::int64_t position) {
    const int phases = table.phases;
    const int wanted = static_cast<int>((phases - position % phases) % phases);
    for (int i = 0; i < static_cast<int>(table.order.size()); ++i) {
        if (table.order[i] == wanted) return i;
    }
    return 0;
}

}  // namespace

// Places the first output exactly on the first input frame. The truncated group delay alone
// leaves a fraction of a frame (a third of one at 44.1 -> 48 kHz); instead the start position,
// phase and discarded count come from the exact delay of both filters in the finest rate unit.
void clResampler::Align() {
    const std::int64_t longCentre = (design_.fftLength - 1) / 2;
    const std::int64_t shortCentre = (design_.polyphaseLength - 1) / 2;
    const PolyphaseTable& table = design_.polyphase;
    // Folded, step outputs start at the short filter's centre: G's output there lines up with
    // the first interpolated sample, which sits on the first input frame.
    foldedNext_ = shortCentre;
    if (design_.up) {
        // The zero frames ahead of the input overshoot the short filter's centre by this much.
        const std::int64_t overshoot = historyFrames_ * table.phases - shortCentre;
        readPosition_ = overshoot;
        phase_ = PhaseAt(table, overshoot);
        outputStart_ = static_cast<int>(longCentre % design_.oversampling);
        remainingDelay_ = longCentre / design_.oversampling;
        return;
    }
    const std::int64_t perOutput = design_.rate2 / outputRate_;
    const std::int64_t delay = (table.taps + 1) * static_cast<std::int64_t>(table.phases) -
                               shortCentre + longCentre * table.phases;
    decimationPosition_ = delay % perOutput;
    decimationPhase_ = PhaseAt(table, decimationPosition_);
    remainingDelay_ = delay / perOutput;
}

// A fresh converter: every field back to its constructed value, none left to a list.
void clResampler::Reset() {
    *this = clResampler{};
}
