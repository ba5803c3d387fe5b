#pragma once

// Up-sampling by a whole factor (O = 1, Fout = P x Fin) is one linear filter: the interpolation
// stage's zero-stuffed input convolved with the short filter and then the long one. Both are
// folded into one filter G that the split engine applies to the input at Fin, P phases at once;
// the short stage's dot products and the transforms at Fout are never computed.
//
// Conventions: lanes of one or two adjacent channels; a lane's output stream holds G's output
// interleaved by the lane's width, from the position its first value stands for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_batch_convolvers.h"
#include "audio/resample/resampler_emitter.h"
#include "audio/resample/resampler_steps.h"

class clFoldedEngine : public clStepEngine {
  public:
    void Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                 std::int32_t outputRate);
    // G applied to the batch's input frames, P outputs per frame, added to the lanes' output
    // streams; each step then emits its N/2 positions.
    // The design goes unused: the engine keeps the filters it folded from it.
    void Batch(const ResamplerDesign& design, const clAudioBuffer& taken,
               const std::vector<StepPlan>& plan, std::size_t steps, const Emission& emit);

  private:
    struct Lane : LaneChannels {
        UnclearedDoubles stream;  // G's output, interleaved by width
    };

    std::size_t BatchInputs(int steps) const;
    std::size_t BatchLength(int steps) const;
    clBatchConvolvers::KeyFor SpectraKeys() const;
    clBatchConvolvers::MakeTaps FoldedFilter() const;
    std::size_t StreamLength(const ResamplerDesign& design) const;
    // The batch's steps' frames one after another into the batch input, each step zero-filled
    // to its need, and the state moved on past them; returns the frames written.
    std::size_t ReadBatchInput(const clAudioBuffer& taken, const std::vector<StepPlan>& plan,
                               std::size_t steps);
    const double* Step(std::size_t at);
    void UndoStartOfStream(std::size_t inputs);
    void ShiftStream(std::int64_t fromFrame, std::int64_t toFrame);

    int channels_ = 0;
    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    std::size_t half_ = 0;             // N/2
    std::int64_t factor_ = 1;          // P
    std::size_t framesPerStep_ = 0;    // the most input frames a step takes
    std::size_t foldedLength_ = 0;     // G's taps
    std::vector<double> shortFilter_;  // the interpolation filter from index 0
    std::vector<double> longFilter_;   // the long filter from index 0, without the 2 / N
    clBatchConvolvers convolvers_;     // G, P phases at once
    std::vector<Lane> lanes_;
    UnclearedDoubles input_;    // interleaved input of a batch
    UnclearedDoubles scratch_;  // interleaved output of one step
    std::int64_t read_ = 0;   // input frames filtered so far
    std::int64_t next_ = 0;   // G's output position of the next step
    std::size_t valid_ = 0;   // stream positions holding G's output
};
