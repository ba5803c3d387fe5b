#include "audio/resampler.h"

#include <algorithm>

namespace {

constexpr std::size_t kPlanePadding = 40;  // doubles: five cache lines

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
    if (!DesignResampler(inputRate_, outputRate_, channels_, design_)) {
        design_ = ResamplerDesign{};
        return false;
    }
    convolver_.Prepare(design_.fftFilter);
    PrepareSplit();
    PrepareBuffers();
    ready_ = true;
    return true;
}

// The long filter runs at 1 / O of its rate. The design's filter carries the real transform's
// 2 / N, which the split engine does not want.
void clResampler::PrepareSplit() {
    split_ = design_.oversampling > 1;
    if (!split_) return;
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const double scale = static_cast<double>(size) / 2.0;
    std::vector<double> taps(design_.fftFilter.begin(),
                             design_.fftFilter.begin() + design_.fftLength);
    for (double& tap : taps) tap *= scale;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    // Up: one phase stream of the block, delayed by one at most; down: the block's inputs.
    const std::size_t inputs = design_.up ? (size / 2 + o - 1) / o + 1 : (size / 2 - 1) / o + 1;
    splitConvolver_.Prepare(taps, design_.oversampling, inputs, size);
}

void clResampler::PrepareBuffers() {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const std::size_t half = size / 2;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    const std::size_t taps = static_cast<std::size_t>(design_.polyphase.taps);
    const std::size_t channels = static_cast<std::size_t>(channels_);
    for (int first = 0; first < channels_; first += 2) {
        Lane lane;
        lane.firstChannel = first;
        lane.width = std::min(2, channels_ - first);
        const std::size_t width = static_cast<std::size_t>(lane.width);
        // Power-of-two apart, the two planes' streams would share cache sets and evict each other.
        lane.plane = width == 2 ? size + kPlanePadding : size;
        lane.work.assign(lane.plane * (width - 1) + size, 0.0);
        lane.carry.assign((design_.up ? size / (2 * o) + 1 : taps + 1 + half) * width, 0.0);
        lanes_.push_back(std::move(lane));
    }
    if (design_.up) {
        history_.assign((half + taps + 2) * channels, 0.0);
        scratch_.assign((size / (2 * o) + 1) * channels, 0.0);
        historyFrames_ = (design_.polyphaseLength / 2) / (design_.rate1 / inputRate_) + 1;
    } else {
        input_.assign((o + 1 + half / o) * channels, 0.0);
        const double frames = static_cast<double>(half) * inputRate_ / outputRate_ + 1.0;
        scratch_.assign(static_cast<std::size_t>(frames * static_cast<double>(channels)), 0.0);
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

void clResampler::Reset() {
    output_.Reset();
    queue_.Release();
    design_ = ResamplerDesign{};
    convolver_.Release();
    splitConvolver_.Release();
    split_ = false;
    lanes_.clear();
    history_ = {};
    input_ = {};
    scratch_ = {};
    inputRate_ = outputRate_ = targetRate_ = 0;
    channels_ = bytesPerSample_ = 0;
    ready_ = false;
    startup_ = true;
    remainingDelay_ = 0;
    end_ = failed_ = false;
    framesRead_ = framesWritten_ = 0;
    totalInputBytes_ = totalOutputBytes_ = 0;
    historyFrames_ = readPosition_ = 0;
    phase_ = outputStart_ = stuffStart_ = 0;
    decimationPosition_ = 0;
    decimationPhase_ = 0;
}
