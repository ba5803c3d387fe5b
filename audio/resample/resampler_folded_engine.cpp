#include "audio/resample/resampler_folded_engine.h"

#include <algorithm>
#include <cmath>

#include "audio/resample/resampler_cached_products.h"

namespace {

// A step needs the frames of its span and the short filter's taps beyond what the history
// holds, and the history never holds fewer than the taps less one.
std::size_t MostFramesPerStep(const ResamplerDesign& design, std::int32_t inputRate,
                              std::int32_t outputRate) {
    const double half = static_cast<double>(design.fftSize / 2);
    const double span =
        std::ceil(half * inputRate /
                  (static_cast<double>(design.oversampling) * static_cast<double>(outputRate)));
    return static_cast<std::size_t>(span) + 2 + static_cast<std::size_t>(design.polyphase.taps);
}

}  // namespace

void clFoldedEngine::Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                             std::int32_t outputRate) {
    rule_ = clStepRule(design, inputRate, outputRate);
    channels_ = channels;
    half_ = static_cast<std::size_t>(design.fftSize) / 2;
    longFilter_ = UnscaledLongFilter(design);
    const PolyphaseTable& table = design.polyphase;
    factor_ = table.phases;
    shortFilter_.resize(static_cast<std::size_t>(design.polyphaseLength));
    for (std::size_t k = 0; k < shortFilter_.size(); ++k) {
        shortFilter_[k] =
            table.At(static_cast<int>(k % table.phases), static_cast<int>(k / table.phases));
    }
    foldedLength_ = shortFilter_.size() + longFilter_.size() - 1;
    framesPerStep_ = MostFramesPerStep(design, inputRate, outputRate);
    const auto inputs = [this](int steps) { return BatchInputs(steps); };
    const auto length = [this](int steps) { return BatchLength(steps); };
    constexpr clSplitConvolver::Use kUse = clSplitConvolver::Use::kInterleaved;
    const int factor = static_cast<int>(factor_);
    batchSteps_ = ChooseBatchSteps(foldedLength_, factor, kUse, inputs, length);
    inputRate_ = inputRate;
    outputRate_ = outputRate;
    const std::vector<LaneChannels> channelLanes = ChannelLanes(channels);
    convolvers_.Prepare(batchSteps_, channelLanes.size(), SpectraKeys(), FoldedFilter());
    for (const LaneChannels& channelsOfLane : channelLanes) {
        Lane lane;
        static_cast<LaneChannels&>(lane) = channelsOfLane;
        // Each batch stores its convolution over the stream beyond what the last one left, and
        // a step reads only positions a batch has written.
        lane.stream.resize(StreamLength(design) * static_cast<std::size_t>(lane.width));
        lanes_.push_back(std::move(lane));
    }
    const std::size_t width = static_cast<std::size_t>(channels);
    // Every step writes its frames, zero-filled to its need, before the batch reads them.
    input_.resize(BatchInputs(batchSteps_) * width);
    scratch_.resize((half_ + 1) * width);
    cursor_.historyFrames = (design.polyphaseLength / 2) / (design.rate1 / inputRate) + 1;
    // Step outputs start at the short filter's centre: G's output there lines up with the first
    // interpolated sample, which sits on the first input frame. The read position and the delay
    // are those of the two-stage form.
    const std::int64_t longCentre = (design.fftLength - 1) / 2;
    const std::int64_t shortCentre = (design.polyphaseLength - 1) / 2;
    next_ = shortCentre;
    cursor_.readPosition = cursor_.historyFrames * table.phases - shortCentre;
    delayFrames_ = longCentre / design.oversampling;
}

clBatchConvolvers::KeyFor clFoldedEngine::SpectraKeys() const {
    return [this](int steps) {
        return ResamplerSpectraKey{.inputRate = inputRate_,
                                   .outputRate = outputRate_,
                                   .taps = ResamplerTaps::kFolded,
                                   .tapCount = foldedLength_,
                                   .factor = static_cast<int>(factor_),
                                   .inputs = BatchInputs(steps),
                                   .length = BatchLength(steps),
                                   .use = clSplitConvolver::Use::kInterleaved};
    };
}

clBatchConvolvers::MakeTaps clFoldedEngine::FoldedFilter() const {
    return [this] { return ConvolveFilters(shortFilter_, longFilter_); };
}

// Input samples per channel the long filter takes for a batch of `steps`: the input frames of
// the steps.
std::size_t clFoldedEngine::BatchInputs(int steps) const {
    return static_cast<std::size_t>(steps) * framesPerStep_;
}

std::size_t clFoldedEngine::BatchLength(int steps) const {
    return BatchInputs(steps) * static_cast<std::size_t>(factor_) + foldedLength_ - 1;
}

// Values per channel of the output stream: from the frame the next output falls in, the frames
// read ahead of it (the short filter's reach and a step's taps), a batch's frames, and the
// filter's tail, all at P positions per frame.
std::size_t clFoldedEngine::StreamLength(const ResamplerDesign& design) const {
    const std::size_t p = static_cast<std::size_t>(factor_);
    const std::size_t ahead = static_cast<std::size_t>(design.polyphaseLength) / p +
                              static_cast<std::size_t>(design.polyphase.taps) + 4;
    return (ahead + BatchInputs(batchSteps_)) * p + foldedLength_;
}

std::size_t clFoldedEngine::ReadBatchInput(const clAudioBuffer& taken,
                                           const std::vector<StepPlan>& plan, std::size_t steps) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::size_t frame = 0, inputs = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const StepPlan& step = plan[i];
        ReadFrames(taken, channels_, frame, step.taken, step.needed,
                   input_.data() + inputs * channels);
        frame += step.taken;
        inputs += step.needed;
    }
    return AdvanceBatch(plan, steps);
}

// A stream's position 0 is G's output at P x `first`, the earlier of the next input frame and
// the frame the next step's outputs begin in.
void clFoldedEngine::Batch(const ResamplerDesign&, const clAudioBuffer& taken,
                           const std::vector<StepPlan>& plan, std::size_t steps,
                           const Emission& emit) {
    const std::int64_t p = factor_;
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const std::int64_t first = std::min(read_, next_ / p);
    const std::size_t inputs = ReadBatchInput(taken, plan, steps);
    const std::size_t offset = static_cast<std::size_t>(p * (read_ - first));
    const std::size_t length = inputs * static_cast<std::size_t>(p) + foldedLength_ - 1;
    clSplitConvolver& convolver =
        convolvers_.For(static_cast<int>(steps), SpectraKeys(), FoldedFilter());
    for (Lane& lane : lanes_) {
        const double* in = input_.data() + lane.firstChannel;
        convolver.Convolve(in, lane.width == 2 ? in + 1 : nullptr, channels, inputs, 0,
                           valid_ - offset, length, lane.stream.data() + offset * lane.width);
    }
    if (read_ == 0) UndoStartOfStream(inputs);
    read_ += static_cast<std::int64_t>(inputs);
    for (std::size_t i = 0; i < steps; ++i) {
        const std::size_t at = static_cast<std::size_t>(next_ - p * first);
        next_ += static_cast<std::int64_t>(half_);
        // The stream has ended: nothing more to keep.
        if (emit(Step(at), static_cast<int>(half_), plan[i].last)) return;
    }
    valid_ = offset + length;
    ShiftStream(first, std::min(read_, next_ / p));
}

// A step's N/2 positions of the lanes' streams from position `at` on, interleaved like the
// output: a lane that holds every channel has its stream laid out so already.
const double* clFoldedEngine::Step(std::size_t at) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    if (lanes_.size() == 1) return lanes_[0].stream.data() + at * channels;
    for (const Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        const double* from = lane.stream.data() + at * width;
        double* out = scratch_.data() + lane.firstChannel;
        for (std::size_t j = 0; j < half_; ++j) {
            for (std::size_t k = 0; k < width; ++k) out[j * channels + k] = from[j * width + k];
        }
    }
    return scratch_.data();
}

// The two-stage form interpolates only from the first input frame on, so the long filter never
// sees the short filter's response ahead of that frame: the C samples u(-C) .. u(-1) before it,
// C being the short filter's centre. G's output includes them; their share is taken out here,
// once, from the first positions of the stream. The outputs of the start-up delay are discarded
// unseen, so their share is never worked out: that is half of it.
void clFoldedEngine::UndoStartOfStream(std::size_t inputs) {
    const std::int64_t p = factor_;
    const std::int64_t centre = static_cast<std::int64_t>(shortFilter_.size() - 1) / 2;
    const std::int64_t taps = static_cast<std::int64_t>(longFilter_.size());
    const std::int64_t skipped = std::min(delayFrames_, taps - 1);
    const std::size_t channels = static_cast<std::size_t>(channels_);
    if (centre == 0) return;
    // The long filter from tap skipped + 1 on: what reaches the outputs from `skipped` on.
    const std::vector<double> reach(longFilter_.begin() + skipped + 1, longFilter_.end());
    std::vector<double> before(static_cast<std::size_t>(centre));
    for (Lane& lane : lanes_) {
        for (int k = 0; k < lane.width; ++k) {
            const std::size_t channel = static_cast<std::size_t>(lane.firstChannel + k);
            // before[c + t] = u(t) for t = -C .. -1: the input frames f with p f <= t + C.
            for (std::int64_t t = -centre; t < 0; ++t) {
                double sum = 0.0;
                for (std::int64_t f = 0;
                     p * f <= t + centre && f < static_cast<std::int64_t>(inputs); ++f) {
                    sum += input_[static_cast<std::size_t>(f) * channels + channel] *
                           shortFilter_[static_cast<std::size_t>(t - p * f + centre)];
                }
                before[static_cast<std::size_t>(t + centre)] = sum;
            }
            // Step output m sits at stream position m + C. Its share is the sum over t from
            // max(-C, m - taps + 1) up of u(t) x long[m - t]: for m = skipped + j, entry
            // j + C - 1 of the convolution of `before` with `reach`.
            const std::vector<double> share = ConvolveFilters(before, reach);
            double* stream = lane.stream.data() + k;
            const std::size_t width = static_cast<std::size_t>(lane.width);
            const std::size_t first = static_cast<std::size_t>(skipped + centre);
            const std::size_t outputs = static_cast<std::size_t>(taps - 1 - skipped);
            const std::size_t offset = static_cast<std::size_t>(centre - 1);
            for (std::size_t j = 0; j < outputs; ++j)
                stream[(first + j) * width] -= share[j + offset];
        }
    }
}

// Moves the streams on from position P x fromFrame to P x toFrame.
void clFoldedEngine::ShiftStream(std::int64_t fromFrame, std::int64_t toFrame) {
    const std::size_t positions = static_cast<std::size_t>(factor_ * (toFrame - fromFrame));
    for (Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        double* stream = lane.stream.data();
        std::copy(stream + positions * width, stream + valid_ * width, stream);
    }
    valid_ -= positions;
}
