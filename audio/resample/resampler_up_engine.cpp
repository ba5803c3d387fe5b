#include "audio/resample/resampler_up_engine.h"

#include <algorithm>
#include <array>

#include "audio/resample/resampler_cached_products.h"
#include "audio/resample/resampler_kernels.h"

// Up batches take the grown bounds from the start. With O = 2 and the longest filters
// (N = 131072, the pairs to 176400), a step alone is all a 65536-point transform holds, half of
// which goes to the filter's overlap; 131072 points hold three steps, for a quarter less time per
// output (to 88200: seven steps instead of three, a few per cent). With O = 3 the phase bound
// still keeps 65536 points, where larger transforms measured no faster.
void clUpEngine::Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                         std::int32_t outputRate) {
    Prepare(design, design, kResamplerMostGrownBatchPoints, channels, inputRate, outputRate,
            kResamplerMostGrownPhasePoints);
}

void clUpEngine::Prepare(const ResamplerDesign& design, const ResamplerDesign& filterDesign,
                         std::size_t mostPoints, int channels, std::int32_t inputRate,
                         std::int32_t outputRate, std::size_t mostPhasePoints) {
    rule_ = clStepRule(design, inputRate, outputRate);
    channels_ = channels;
    inputRate_ = inputRate;
    half_ = static_cast<std::size_t>(design.fftSize) / 2;
    factor_ = static_cast<std::size_t>(design.oversampling);
    const auto length = [this](int steps) { return static_cast<std::size_t>(steps) * half_; };
    const auto inputs = [this](int steps) { return BatchInputs(steps); };
    constexpr clSplitConvolver::Use kUse = clSplitConvolver::Use::kKeptOutputs;
    const std::size_t tapCount = static_cast<std::size_t>(filterDesign.fftLength);
    batchSteps_ =
        ChooseBatchSteps(tapCount, design.oversampling, kUse, inputs, length, mostPoints,
                         mostPhasePoints);
    outputRate_ = outputRate;
    tapCount_ = tapCount;
    const std::vector<LaneChannels> channelLanes = ChannelLanes(channels);
    convolvers_.Prepare(batchSteps_, channelLanes.size(), SpectraKeys(), LongFilter(filterDesign));
    const std::size_t o = factor_;
    const std::size_t longTail = static_cast<std::size_t>(design.fftLength) - 1;
    for (const LaneChannels& channelsOfLane : channelLanes) {
        Lane lane;
        static_cast<LaneChannels&>(lane) = channelsOfLane;
        lane.plane = convolvers_.Most().Points() + kResamplerPlanePadding;
        lane.streams = o;
        // The interpolation writes each stream's samples and the split engine clears the rest
        // of the streams before every transform, whose inverse writes the kept outputs.
        lane.work.resize((2 * o + 2) * lane.plane);
        lane.carryPlane = (longTail + o - 1) / o + 2;
        lane.carry.assign(lane.carryPlane * static_cast<std::size_t>(lane.width), 0.0);
        lanes_.push_back(std::move(lane));
    }
    const std::size_t size = static_cast<std::size_t>(design.fftSize);
    const std::size_t taps2 = static_cast<std::size_t>(design.polyphase.taps);
    const std::size_t width = static_cast<std::size_t>(channels);
    cursor_.historyFrames = (design.polyphaseLength / 2) / (design.rate1 / inputRate) + 1;
    // The history begins with the silence before the stream; every step writes the frames it
    // reads after it, and every output is written before it is handed on.
    history_.resize((half_ + taps2 + 2) * width);
    std::fill_n(history_.begin(), static_cast<std::size_t>(cursor_.historyFrames) * width, 0.0);
    scratch_.resize((size / (2 * o) + 1) * width);
    Align(design);
}

// The spectra of a batch of `steps`, as the store keeps them.
clBatchConvolvers::KeyFor clUpEngine::SpectraKeys() const {
    return [this](int steps) {
        return ResamplerSpectraKey{.inputRate = inputRate_,
                                   .outputRate = outputRate_,
                                   .taps = ResamplerTaps::kLongFilter,
                                   .tapCount = tapCount_,
                                   .factor = static_cast<int>(factor_),
                                   .inputs = BatchInputs(steps),
                                   .length = static_cast<std::size_t>(steps) * half_,
                                   .use = clSplitConvolver::Use::kKeptOutputs};
    };
}

clBatchConvolvers::MakeTaps clUpEngine::LongFilter(const ResamplerDesign& filterDesign) {
    return [&filterDesign] { return UnscaledLongFilter(filterDesign); };
}

// Input samples per channel the long filter takes for a batch of `steps`: one phase stream of
// the interpolated blocks, delayed by one at most.
std::size_t clUpEngine::BatchInputs(int steps) const {
    return (static_cast<std::size_t>(steps) * half_ + factor_ - 1) / factor_ + 1;
}

// Places the first output exactly on the first input frame. The truncated group delay alone
// leaves a fraction of a frame (a third of one at 44.1 -> 48 kHz); instead the start position,
// phase and discarded count come from the exact delay of both filters in the finest rate unit.
void clUpEngine::Align(const ResamplerDesign& design) {
    const std::int64_t longCentre = (design.fftLength - 1) / 2;
    const std::int64_t shortCentre = (design.polyphaseLength - 1) / 2;
    const PolyphaseTable& table = design.polyphase;
    // The zero frames ahead of the input overshoot the short filter's centre by this much.
    const std::int64_t overshoot = cursor_.historyFrames * table.phases - shortCentre;
    cursor_.readPosition = overshoot;
    phase_ = PhaseAt(table, overshoot);
    outputStart_ = static_cast<int>(longCentre % design.oversampling);
    delayFrames_ = longCentre / design.oversampling;
}

void clUpEngine::Batch(const ResamplerDesign& design, const clAudioBuffer& taken,
                       const std::vector<StepPlan>& plan, std::size_t steps, const Emission& emit) {
    Batch(design, design, taken, plan, steps, emit);
}

void clUpEngine::Batch(const ResamplerDesign& design, const ResamplerDesign& filterDesign,
                       const clAudioBuffer& taken, const std::vector<StepPlan>& plan,
                       std::size_t steps, const Emission& emit) {
    clSplitConvolver& convolver =
        convolvers_.For(static_cast<int>(steps), SpectraKeys(), LongFilter(filterDesign));
    const int streamOffset = outputStart_;
    std::size_t frame = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        InterpolateStep(design, plan[i], taken, frame, i * half_, streamOffset);
        frame += plan[i].taken;
    }
    for (Lane& lane : lanes_) {
        convolver.ConvolveStreams(lane.work.data(), lane.plane, steps * half_,
                                  static_cast<std::size_t>(streamOffset), lane.width == 2,
                                  lane.Kept(0), lane.Kept(1));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const int produced = EmitStep(kept);
        kept += static_cast<std::size_t>(produced);
        // The stream has ended: nothing more to keep.
        if (emit(scratch_.data(), produced, plan[i].last)) return;
    }
    // Kept outputs past the transform's points lie beyond the linear convolution: zeros. Those
    // the old carry still reaches (a batch shorter than the filter's tail) take it along.
    const std::size_t points = convolver.Points();
    for (Lane& lane : lanes_) {
        for (int k = 0; k < lane.width; ++k) {
            const double* from = lane.Kept(k) + kept;
            double* carry = lane.Carry(k);
            const std::size_t inside = std::min(lane.carryPlane, points > kept ? points - kept : 0);
            const std::size_t reached =
                std::min(inside, lane.carryPlane > kept ? lane.carryPlane - kept : 0);
            // Ahead of the writes: carry[j] is written after carry[kept + j] is read.
            for (std::size_t j = 0; j < reached; ++j) carry[j] = from[j] + carry[kept + j];
            std::copy(from + reached, from + inside, carry + reached);
            std::fill(carry + inside, carry + lane.carryPlane, 0.0);
        }
    }
}

// One step's input into the history, N/2 interpolated samples per channel into the lanes'
// blocks at `blockOffset`, and the history the next step no longer needs dropped.
void clUpEngine::InterpolateStep(const ResamplerDesign& design, const StepPlan& step,
                                 const clAudioBuffer& taken, std::size_t firstFrame,
                                 std::size_t blockOffset, int streamOffset) {
    const int half = design.fftSize / 2;
    ReadFrames(taken, channels_, firstFrame, step.taken, step.needed,
               history_.data() + cursor_.historyFrames * channels_);
    const std::int64_t startFrame =
        ((cursor_.readPosition - 1) * inputRate_ + design.rate1) / design.rate1;
    const int startPhase = phase_;
    const std::size_t o = factor_;
    std::array<double*, clPairFft::Products::kMost> streams{};  // one per phase stream
    for (Lane& lane : lanes_) {
        for (std::size_t q = 0; q < o; ++q) {
            streams[q] = lane.work.data() + 2 * q * lane.plane +
                         clSplitConvolver::StreamDelay(q, static_cast<std::size_t>(streamOffset));
        }
        phase_ = startPhase;
        InterpolateBlock(history_.data(), channels_, lane.width,
                         startFrame * channels_ + lane.firstChannel, design.polyphase, phase_,
                         streams.data(), design.oversampling, blockOffset,
                         static_cast<std::ptrdiff_t>(lane.plane), half);
    }
    const std::int64_t before = cursor_.historyFrames + step.needed;
    StepCursor cursor = cursor_;
    rule_.Advance(cursor, step.needed);
    const std::int64_t consumed = before - cursor.historyFrames;
    std::copy(history_.begin() + consumed * channels_, history_.begin() + before * channels_,
              history_.begin());
    cursor_ = cursor;
}

// The kept outputs of one step into the output scratch: those at or after keptOffset that fall
// within its N/2 positions, with the last batch's carry added where it reaches.
int clUpEngine::EmitStep(std::size_t keptOffset) {
    const std::size_t o = factor_;
    const std::size_t v = static_cast<std::size_t>(outputStart_);
    const std::size_t emitted = (half_ - v + o - 1) / o;
    const std::size_t channels = static_cast<std::size_t>(channels_);
    for (Lane& lane : lanes_) {
        const std::size_t reached =
            std::min(emitted, lane.carryPlane > keptOffset ? lane.carryPlane - keptOffset : 0);
        double* out = scratch_.data() + lane.firstChannel;
        const double* kept0 = lane.Kept(0) + keptOffset;
        const double* carry0 = lane.Carry(0) + keptOffset;
        if (lane.width == 1) {
            for (std::size_t j = 0; j < reached; ++j) out[j * channels] = kept0[j] + carry0[j];
            for (std::size_t j = reached; j < emitted; ++j) out[j * channels] = kept0[j];
            continue;
        }
        // Both channels in one pass, each frame's pair written together.
        const double* kept1 = lane.Kept(1) + keptOffset;
        const double* carry1 = lane.Carry(1) + keptOffset;
        for (std::size_t j = 0; j < reached; ++j) {
            out[j * channels] = kept0[j] + carry0[j];
            out[j * channels + 1] = kept1[j] + carry1[j];
        }
        for (std::size_t j = reached; j < emitted; ++j) {
            out[j * channels] = kept0[j];
            out[j * channels + 1] = kept1[j];
        }
    }
    outputStart_ = static_cast<int>(v + emitted * o - half_);
    return static_cast<int>(emitted);
}
