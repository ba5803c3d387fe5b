#include "audio/resample/resampler_down_engine.h"

#include <algorithm>
#include <cstring>

#include "audio/resample/resampler_cached_products.h"
#include "audio/resample/vector_kernels.h"
#include "audio/sample_accessor.h"

void clDownEngine::Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                           std::int32_t outputRate) {
    rule_ = clStepRule(design, inputRate, outputRate);
    channels_ = channels;
    outputRate_ = outputRate;
    factor_ = design.oversampling;
    const std::size_t tapCount = static_cast<std::size_t>(design.fftLength);
    const std::size_t o = static_cast<std::size_t>(factor_);
    const std::size_t half = static_cast<std::size_t>(design.fftSize) / 2;
    tapCount_ = tapCount;
    inputHistory_ = (tapCount + o - 1) / o - 1;
    residues_ = SplitByResidue(design.polyphase, factor_);
    // The decimation's first tap lies at most T2 + O positions before a batch's first frame.
    lookback_ = static_cast<std::size_t>(design.polyphase.taps) / o + 2;
    const auto inputs = [this, half](int steps) { return BatchInputs(steps, half); };
    const auto length = [](int) { return std::size_t{0}; };
    constexpr clSplitConvolver::Use kUse = clSplitConvolver::Use::kPhases;
    batchSteps_ = ChooseBatchSteps(tapCount, factor_, kUse, inputs, length);
    // A batch of one step spends half its transform or more on the inputs the filter reaches
    // back to; a larger transform that holds several costs up to a tenth less per output, for
    // more memory (at 176.4 kHz down to 48 kHz and below, three steps on 131072 points instead
    // of two on 98304: 5 % less time, 3.5 MB more for a stereo converter).
    if (batchSteps_ == 1) {
        batchSteps_ = ChooseBatchSteps(tapCount, factor_, kUse, inputs, length,
                                       kResamplerMostGrownBatchPoints,
                                       kResamplerMostGrownPhasePoints);
    }
    inputRate_ = inputRate;
    half_ = half;
    const std::vector<LaneChannels> channelLanes = ChannelLanes(channels);
    convolvers_.Prepare(batchSteps_, channelLanes.size(), SpectraKeys(), LongFilter(design));
    const std::size_t points = convolvers_.Most().Points();
    for (const LaneChannels& channelsOfLane : channelLanes) {
        Lane lane;
        static_cast<LaneChannels&>(lane) = channelsOfLane;
        // The decimation's padded taps read a little past the results.
        lane.plane = points + kResamplerPlanePadding +
                     static_cast<std::size_t>(residues_.width);
        // Clearing the planes whole costs a short file's conversion several per cent. The
        // transforms write every plane's first Points() values before each use; the padding past
        // them is only ever read, by zero taps, and must hold numbers, which a block kept from
        // an earlier conversion need not.
        lane.work.resize(2 * o * lane.plane);
        for (std::size_t k = 0; k < 2 * o; ++k) {
            double* results = lane.work.data() + k * lane.plane;
            std::fill(results + points, results + lane.plane, 0.0);
        }
        lane.carry.assign(2 * o * lookback_, 0.0);
        lane.blockPlane = points + kResamplerPlanePadding;
        lane.blocks.resize(4 * lane.blockPlane);
        // The first block's history is the silence before the stream; every later one is copied
        // in, and staging and the filter's zero fill write the rest.
        for (int part = 0; part < 2; ++part) {
            double* history = lane.Block(0, part);
            std::fill(history, history + inputHistory_, 0.0);
        }
        lanes_.push_back(std::move(lane));
    }
    // A step decimates its N/2 + 1 positions at R1 to Fout: one output per R1 / Fout of them,
    // and one more where the positions' rounding falls that way.
    const std::size_t frames =
        (half + 1) * static_cast<std::size_t>(outputRate) / static_cast<std::size_t>(design.rate1) +
        2;
    scratch_.assign(frames * static_cast<std::size_t>(channels), 0.0);
    Align(design, outputRate);
}

// The steps' inputs sit O positions apart over their steps' positions; the phases' results
// are positioned by the inputs alone.
std::size_t clDownEngine::BatchInputs(int steps, std::size_t half) const {
    const std::size_t o = static_cast<std::size_t>(factor_);
    return inputHistory_ + (static_cast<std::size_t>(steps) * half + o - 1) / o;
}

clBatchConvolvers::KeyFor clDownEngine::SpectraKeys() const {
    return [this](int steps) {
        return ResamplerSpectraKey{.inputRate = inputRate_,
                                   .outputRate = outputRate_,
                                   .taps = ResamplerTaps::kLongFilter,
                                   .tapCount = tapCount_,
                                   .factor = factor_,
                                   .inputs = BatchInputs(steps, half_),
                                   .length = 0,
                                   .use = clSplitConvolver::Use::kPhases};
    };
}

clBatchConvolvers::MakeTaps clDownEngine::LongFilter(const ResamplerDesign& design) {
    return [&design] { return UnscaledLongFilter(design); };
}

// Places the first output exactly on the first input frame: the start position, phase and
// discarded count come from the exact delay of both filters in the finest rate unit.
void clDownEngine::Align(const ResamplerDesign& design, std::int32_t outputRate) {
    const std::int64_t longCentre = (design.fftLength - 1) / 2;
    const std::int64_t shortCentre = (design.polyphaseLength - 1) / 2;
    const PolyphaseTable& table = design.polyphase;
    const std::int64_t perOutput = design.rate2 / outputRate;
    const std::int64_t delay = (table.taps + 1) * static_cast<std::int64_t>(table.phases) -
                               shortCentre + longCentre * table.phases;
    decimationPosition_ = delay % perOutput;
    decimationPhase_ = PhaseAt(table, decimationPosition_);
    delayFrames_ = delay / perOutput;
}

namespace {

// Frames of float64 samples, at any byte alignment, into planes: `width` channels from
// `firstChannel` of `channels`.
void SplitDoubles(const std::uint8_t* frames, std::size_t count, std::size_t channels,
                  std::size_t firstChannel, int width, double* real, double* imaginary) {
    const std::size_t frameBytes = channels * sizeof(double);
    const std::uint8_t* at = frames + firstChannel * sizeof(double);
    if (width == 2) {
        using vector_kernels::Double2;
        std::size_t j = 0;
        // Two frames at a time, their pairs regrouped into two values of each plane: half the
        // loads and stores of one value at a time, which bound this loop on blocks in the cache.
        for (; j + 2 <= count; j += 2, at += 2 * frameBytes) {
            Double2 left, right;
            std::memcpy(&left, at, sizeof left);
            std::memcpy(&right, at + frameBytes, sizeof right);
            vector_kernels::Transpose(left, right);
            std::memcpy(real + j, &left, sizeof left);
            std::memcpy(imaginary + j, &right, sizeof right);
        }
        for (; j < count; ++j, at += frameBytes) {
            double pair[2];
            std::memcpy(pair, at, sizeof pair);
            real[j] = pair[0];
            imaginary[j] = pair[1];
        }
        return;
    }
    for (std::size_t j = 0; j < count; ++j, at += frameBytes)
        std::memcpy(real + j, at, sizeof(double));
}

}  // namespace

void clDownEngine::StageFrames(const clAudioBuffer& source, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const clSampleAccessor reader(source.Format(), const_cast<std::uint8_t*>(source.Data()));
    const bool direct = reader.Kind() == SampleKind::Float64;
    for (Lane& lane : lanes_) {
        const std::size_t first = static_cast<std::size_t>(lane.firstChannel);
        double* real = StagingEnd(lane, 0);
        double* imaginary = StagingEnd(lane, 1);
        if (direct) {
            SplitDoubles(source.Data(), frames, channels, first, lane.width, real, imaginary);
            continue;
        }
        for (std::size_t j = 0; j < frames; ++j) {
            const std::size_t index = j * channels + first;
            real[j] = reader.ReadNormalized(index);
            if (lane.width == 2) imaginary[j] = reader.ReadNormalized(index + 1);
        }
    }
    staged_ += frames;
}

double* clDownEngine::StagingEnd(Lane& lane, int part) {
    return lane.Block(block_, part) + inputHistory_ + staged_;
}

void clDownEngine::StageSilence(std::size_t frames) {
    for (Lane& lane : lanes_) {
        for (int part = 0; part < lane.width; ++part) {
            double* at = StagingEnd(lane, part);
            std::fill(at, at + frames, 0.0);
        }
    }
    staged_ += frames;
}

// Position 0 of the planes is the batch's first input frame, at R1 offset z from the batch's
// first position.
void clDownEngine::Batch(const ResamplerDesign& design, const std::vector<StepPlan>& plan,
                         std::size_t steps, const Emission& emit) {
    const std::int64_t half = design.fftSize / 2;
    const std::int64_t before = design.polyphase.taps + 1;
    const std::int64_t start = cursor_.stuffStart;
    const std::size_t inputs = AdvanceBatch(plan, steps);
    const int next = 1 - block_;
    const clSplitConvolver& convolver =
        convolvers_.For(static_cast<int>(steps), SpectraKeys(), LongFilter(design));
    for (Lane& lane : lanes_) {
        // Short steps at the stream's end are filled up with zeros; the block's last frames are
        // the next block's history.
        for (int part = 0; part < lane.width; ++part) {
            double* block = lane.Block(block_, part);
            std::fill(block + inputHistory_ + staged_, block + inputHistory_ + inputs, 0.0);
            std::copy(block + inputs, block + inputs + inputHistory_, lane.Block(next, part));
        }
        convolver.ConvolvePhases(lane.Block(block_, 0), lane.Block(block_, 1),
                                 inputHistory_ + inputs, lane.width == 2, lane.work.data(),
                                 lane.plane);
    }
    block_ = next;
    staged_ = 0;
    CarryLookback(0, true);
    const std::int64_t ratio = design.rate2 / design.rate1;
    for (std::size_t i = 0; i < steps; ++i) {
        // Decimation position 0 of a step lies T2 + 1 positions before its first.
        const int produced =
            DecimateStep(design, static_cast<std::int64_t>(i) * half - before - start);
        decimationPosition_ += (design.rate2 / outputRate_) * produced;
        // The stream has ended: nothing more to keep.
        if (emit(scratch_.data(), produced, plan[i].last)) return;
        // The decimation always reads past the step's positions, so it consumes all N/2.
        decimationPosition_ -= ratio * half;
    }
    CarryLookback(inputs, false);
}

int clDownEngine::DecimateStep(const ResamplerDesign& design, std::int64_t offset) {
    const std::int64_t half = design.fftSize / 2;
    const std::int64_t ratio = design.rate2 / design.rate1;
    const std::int64_t first =
        decimationPosition_ / ratio + (decimationPosition_ % ratio != 0 ? 1 : 0);
    const int startPhase = decimationPhase_;
    int produced = 0;
    for (const Lane& lane : lanes_) {
        decimationPhase_ = startPhase;
        produced = DecimatePhases(lane.work.data() + inputHistory_,
                                  static_cast<std::ptrdiff_t>(lane.plane), lane.width, offset,
                                  first, half + 1, design.polyphase, residues_, decimationPhase_,
                                  scratch_.data(), channels_, lane.firstChannel);
    }
    return produced;
}

// The results before a batch's first that the decimation reads are the batch before's last.
void clDownEngine::CarryLookback(std::size_t inputs, bool toPlanes) {
    const std::size_t planes = 2 * static_cast<std::size_t>(factor_);
    for (Lane& lane : lanes_) {
        for (std::size_t k = 0; k < planes; ++k) {
            double* results = lane.work.data() + k * lane.plane + inputHistory_ + inputs;
            double* kept = lane.carry.data() + k * lookback_;
            if (toPlanes) {
                std::copy(kept, kept + lookback_, results - lookback_);
            } else {
                std::copy(results - lookback_, results, kept);
            }
        }
    }
}
