/*
 * Works out how much input a processing step takes and how many steps run together, and turns
 * input bytes into the doubles the engines work on. The rule is plain arithmetic on a StepCursor:
 * FramesNeeded reads the cursor and Advance moves it, so callers pair the two step by step with
 * the same frame count. BatchFrames does so on a copy to look ahead, AdvanceBatch on the engine's
 * own cursor. The remaining functions keep no state and serve an engine's set-up or its input.
 */
#include "audio/resample/resampler_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/sample_accessor.h"

clStepRule::clStepRule(const ResamplerDesign& design, std::int32_t inputRate,
                       std::int32_t outputRate)
    : up_(design.up),
      half_(design.fftSize / 2),
      factor_(design.oversampling),
      taps_(design.polyphase.taps) {
    // Down-sampling reads none of the fields set below, so they keep their defaults.
    if (!up_) return;
    const int half = design.fftSize / 2;
    const int o = design.oversampling;
    span_ =
        std::ceil(static_cast<double>(half) * inputRate / (static_cast<double>(o) * outputRate));
    phases_ = design.rate1 / inputRate;
    readAdvance_ = (inputRate / design.g) * half_ / factor_;
}

std::uint32_t clStepRule::FramesNeeded(const StepCursor& cursor) const {
    if (!up_) {
        const int half = static_cast<int>(half_);
        const int o = static_cast<int>(factor_);
        // Counts the positions z, z + O, ... that lie below N/2. With half = 8, o = 3 and z = 1
        // these are 1, 4 and 7: (8 - 1 - 1) / 3 + 1 = 3.
        return static_cast<std::uint32_t>((half - cursor.stuffStart - 1) / o + 1);
    }
    const double frames = span_ + 1.0 + taps_ - static_cast<double>(cursor.historyFrames);
    // History beyond what the step reads makes the count negative, which has to become 0 before
    // the unsigned cast.
    return frames > 0 ? static_cast<std::uint32_t>(frames) : 0;
}

void clStepRule::Advance(StepCursor& cursor, std::uint32_t neededFrames) const {
    if (!up_) {
        // Where the first sample of the next step sits: z = 1 with 3 frames, O = 3 and N/2 = 8
        // gives 1 + 9 - 8 = 2. Given the count from FramesNeeded, z stays within 0 .. O - 1.
        cursor.stuffStart = static_cast<int>(cursor.stuffStart + neededFrames * factor_ - half_);
        return;
    }
    cursor.historyFrames += neededFrames;
    cursor.readPosition += readAdvance_;
    // The - 1 leaves a positive read position within 1 .. phases_: with 160 phases, 160 consumes
    // nothing, while 161 consumes one frame and becomes 1.
    const std::int64_t consumed = (cursor.readPosition - 1) / phases_;
    cursor.historyFrames -= consumed;
    cursor.readPosition -= phases_ * consumed;
}

std::vector<LaneChannels> ChannelLanes(int channels) {
    std::vector<LaneChannels> lanes;
    // Five channels give {0, 2}, {2, 2} and {4, 1}: only the last lane can be single.
    for (int first = 0; first < channels; first += 2)
        lanes.push_back(LaneChannels{first, std::min(2, channels - first)});
    return lanes;
}

std::size_t clStepEngine::BatchFrames(int steps) const {
    StepCursor cursor = cursor_;
    std::size_t frames = 0;
    for (int i = 0; i < steps; ++i) {
        const std::uint32_t needed = rule_.FramesNeeded(cursor);
        frames += needed;
        rule_.Advance(cursor, needed);
    }
    return frames;
}

std::size_t clStepEngine::AdvanceBatch(const std::vector<StepPlan>& plan, std::size_t steps) {
    std::size_t frames = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        frames += plan[i].needed;
        // Moves by the frames needed, not those taken, so a step cut short by the stream's end
        // still counts as whole.
        rule_.Advance(cursor_, plan[i].needed);
    }
    return frames;
}

void ReadFrames(const clAudioBuffer& taken, int channels, std::size_t firstFrame,
                std::uint32_t frames, std::uint32_t neededFrames, double* area) {
    const std::size_t width = static_cast<std::size_t>(channels);
    const std::size_t first = firstFrame * width;
    const std::size_t count = static_cast<std::size_t>(frames) * width;
    const std::size_t wanted = static_cast<std::size_t>(neededFrames) * width;
    const clSampleAccessor reader(taken.Format(), const_cast<std::uint8_t*>(taken.Data()));
    if (reader.Kind() == SampleKind::Float64) {
        std::memcpy(area, taken.Data() + first * sizeof(double), count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i) area[i] = reader.ReadNormalized(first + i);
    }
    // Relies on frames <= neededFrames; `area` must have room for neededFrames whole frames.
    std::fill(area + count, area + wanted, 0.0);
}

// A step's block is about as long as the filter, so half of every transform is spent on the
// filter's tail. Several steps in one longer transform spread that over more outputs; the
// output is the same linear convolution. Beyond 16384 points the transforms' data no longer
// stays in the caches, and each point costs more (factors measured on the converter's pairs).
int ChooseBatchSteps(std::size_t filterLength, int factor, clSplitConvolver::Use use,
                     const std::function<std::size_t(int)>& inputs,
                     const std::function<std::size_t(int)>& length, std::size_t mostPoints,
                     std::size_t mostPhasePoints) {
    constexpr int kMostSteps = 8;
    const auto cachePenalty = [](std::size_t points) {
        return points <= 16384 ? 1.0 : points <= 32768 ? 1.1 : 1.15;
    };
    const std::size_t o = static_cast<std::size_t>(factor);
    int best = 1;
    double bestCost = 0.0;
    for (int steps = 1; steps <= kMostSteps; ++steps) {
        const std::size_t points =
            clSplitConvolver::PointsFor(filterLength, factor, inputs(steps), length(steps), use);
        // One step is accepted whatever its size, so there is always a result; the bounds only
        // stop the batch from growing.
        if (steps > 1 && (points > mostPoints || points * o > mostPhasePoints)) break;
        const double size = static_cast<double>(points);
        // Cost per step: 4096 points for one step cost 4096 * 12 = 49152, 6144 points for two
        // about 77322 / 2 = 38661, so two steps win. On a tie the smaller batch stays.
        const double cost = size * std::log2(size) * cachePenalty(points) / steps;
        if (steps == 1 || cost < bestCost) {
            best = steps;
            bestCost = cost;
        }
    }
    return best;
}

std::vector<double> UnscaledLongFilter(const ResamplerDesign& design) {
    const double scale = static_cast<double>(design.fftSize) / 2.0;
    std::vector<double> filter(design.fftFilter.begin(),
                               design.fftFilter.begin() + design.fftLength);
    for (double& tap : filter) tap *= scale;
    return filter;
}

int PhaseAt(const PolyphaseTable& table, std::int64_t position) {
    const int phases = table.phases;
    // Looks for the negated position: with 160 phases, 163 leaves 3 and gives 157. The outer
    // modulo turns 160 back into 0 and also brings negative positions into range.
    const int wanted = static_cast<int>((phases - position % phases) % phases);
    for (int i = 0; i < static_cast<int>(table.order.size()); ++i) {
        if (table.order[i] == wanted) return i;
    }
    return 0;
}
