#pragma once

// What the rate converter's engines share: the rule for the input frames a processing step
// needs, the state that rule reads, a batch's plan of steps, and the choice of how many steps
// share one run of the long filter.
//
// Conventions: frames of the converter's input; read positions in R1 units; a step is N/2
// positions of the long filter.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_split_convolver.h"

// Doubles between the planes of a lane: power-of-two apart, the planes' streams would share
// cache sets and evict each other. Five cache lines.
inline constexpr std::size_t kResamplerPlanePadding = 40;

// One step of a batch: frames it needs, frames of input it is given, and whether it is the
// stream's last.
struct StepPlan {
    std::uint32_t needed = 0;
    std::uint32_t taken = 0;
    bool last = false;
};

// The state the frames needed by a step depend on.
struct StepCursor {
    std::int64_t historyFrames = 0;  // up: H
    std::int64_t readPosition = 0;   // up: r
    int stuffStart = 0;              // down: z
};

class clStepRule {
  public:
    clStepRule() = default;
    clStepRule(const ResamplerDesign& design, std::int32_t inputRate, std::int32_t outputRate);

    std::uint32_t FramesNeeded(const StepCursor& cursor) const;
    // The state after a step of `neededFrames`; the history frames it consumed are dropped.
    void Advance(StepCursor& cursor, std::uint32_t neededFrames) const;

  private:
    bool up_ = false;
    std::int64_t half_ = 0;         // N/2
    std::int64_t factor_ = 1;       // O
    int taps_ = 0;                  // T
    double span_ = 0;               // up: frames of input a step's positions cover, rounded up
    std::int64_t phases_ = 1;       // up: R1 / Fin
    std::int64_t readAdvance_ = 0;  // up: R1 units a step moves on
};

// Channels that share one FFT block: two as a complex pair, or one alone.
struct LaneChannels {
    int firstChannel = 0;
    int width = 1;
};
// The lanes of `channels`, pairs from the first channel on.
std::vector<LaneChannels> ChannelLanes(int channels);

// What every engine has: the step state, the steps a batch takes and the start-up delay.
class clStepEngine {
  public:
    const StepCursor& Cursor() const { return cursor_; }
    const clStepRule& Rule() const { return rule_; }
    // Frames the next `steps` whole steps take.
    std::size_t BatchFrames(int steps) const;
    int BatchSteps() const { return batchSteps_; }
    // Output frames to discard at the start, with the first output on the first input frame.
    std::int64_t DelayFrames() const { return delayFrames_; }

  protected:
    // The state moved on past the plan's first `steps`; returns the frames they need in all.
    std::size_t AdvanceBatch(const std::vector<StepPlan>& plan, std::size_t steps);

    clStepRule rule_;
    StepCursor cursor_;
    int batchSteps_ = 1;
    std::int64_t delayFrames_ = 0;
};

// Frames firstFrame .. firstFrame + frames - 1 of the taken bytes into `area` as doubles,
// interleaved by `channels`, then zero frames up to neededFrames.
void ReadFrames(const clAudioBuffer& taken, int channels, std::size_t firstFrame,
                std::uint32_t frames, std::uint32_t neededFrames, double* area);

// The largest transform a batch of several steps runs on, unless an engine asks for less.
inline constexpr std::size_t kResamplerMostBatchPoints = 65536;
// The most points of all phases' transforms of such a batch: each phase keeps a spectrum and a
// result of the transform's size, 6 MB in all.
inline constexpr std::size_t kResamplerMostPhasePoints = 196608;
// Where those bounds leave a long filter one step per transform, half of the transform or more
// goes to the filter's overlap; its batches may grow to these, about 8 MB of planes per lane.
// Larger transforms measured slower on 3-second signals and no faster on long ones.
inline constexpr std::size_t kResamplerMostGrownBatchPoints = 131072;
inline constexpr std::size_t kResamplerMostGrownPhasePoints = 262144;

// Steps that share one run of the long filter, of at most 8: `inputs` and `length` give the
// split engine's inputs and output positions for a batch of that many steps.
int ChooseBatchSteps(std::size_t filterLength, int factor, clSplitConvolver::Use use,
                     const std::function<std::size_t(int)>& inputs,
                     const std::function<std::size_t(int)>& length,
                     std::size_t mostPoints = kResamplerMostBatchPoints,
                     std::size_t mostPhasePoints = kResamplerMostPhasePoints);

// The long filter from index 0 without the real transform's 2 / N, which the split engine does
// not want.
std::vector<double> UnscaledLongFilter(const ResamplerDesign& design);
// The entry of an order table whose position is `position` modulo the phase count.
int PhaseAt(const PolyphaseTable& table, std::int64_t position);
