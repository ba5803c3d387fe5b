#pragma once

// Up-sampling with O > 1: the polyphase stage interpolates each step's N/2 samples at O x Fout
// from the input history, the split engine applies the long filter to a batch of steps at
// 1 / O of its rate, and every O-th output is kept.
//
// Conventions: lanes of one or two adjacent channels (two travel as one complex block); the
// history and the output scratch are interleaved by the stream's channel count.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_batch_convolvers.h"
#include "audio/resample/resampler_emitter.h"
#include "audio/resample/resampler_steps.h"

class clUpEngine : public clStepEngine {
  public:
    void Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                 std::int32_t outputRate);
    // Interpolates each step's N/2 samples, filters the whole batch and keeps every O-th
    // output; the filter's tail beyond the batch waits in the carry for the next one.
    void Batch(const ResamplerDesign& design, const clAudioBuffer& taken,
               const std::vector<StepPlan>& plan, std::size_t steps, const Emission& emit);

  protected:
    // As Prepare, with the long filter taken from `filterDesign` instead of the design, whose
    // own fftFilter goes unread, and batches on transforms of at most `mostPoints`, and of at
    // most `mostPhasePoints` for all phases together.
    void Prepare(const ResamplerDesign& design, const ResamplerDesign& filterDesign,
                 std::size_t mostPoints, int channels, std::int32_t inputRate,
                 std::int32_t outputRate,
                 std::size_t mostPhasePoints = kResamplerMostPhasePoints);
    // As Batch, with the long filter's spectra, when a batch of this size first needs them,
    // made from `filterDesign`, the one Prepare took them from.
    void Batch(const ResamplerDesign& design, const ResamplerDesign& filterDesign,
               const clAudioBuffer& taken, const std::vector<StepPlan>& plan, std::size_t steps,
               const Emission& emit);

  private:
    struct Lane : LaneChannels {
        // Planes `plane` apart: the batch's interpolated block in its O phase streams, a real
        // and an imaginary plane each, then the long filter's kept outputs, a plane per channel.
        UnclearedDoubles work;
        std::size_t plane = 0;
        std::size_t streams = 0;  // O, the streams ahead of the kept outputs
        double* Kept(int channel) { return work.data() + KeptAt(channel); }
        const double* Kept(int channel) const { return work.data() + KeptAt(channel); }
        std::size_t KeptAt(int channel) const {
            return (2 * streams + static_cast<std::size_t>(channel)) * plane;
        }
        // The long filter's kept outputs beyond the batch, one plane of `carryPlane` per channel,
        // added to the next batch's as they are emitted.
        AlignedDoubles carry;
        std::size_t carryPlane = 0;
        double* Carry(int channel) {
            return carry.data() + static_cast<std::size_t>(channel) * carryPlane;
        }
    };

    std::size_t BatchInputs(int steps) const;
    clBatchConvolvers::KeyFor SpectraKeys() const;
    static clBatchConvolvers::MakeTaps LongFilter(const ResamplerDesign& filterDesign);
    void Align(const ResamplerDesign& design);
    void InterpolateStep(const ResamplerDesign& design, const StepPlan& step,
                         const clAudioBuffer& taken, std::size_t firstFrame,
                         std::size_t blockOffset, int streamOffset);
    int EmitStep(std::size_t keptOffset);

    int channels_ = 0;
    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    std::size_t tapCount_ = 0;  // the long filter's
    std::size_t half_ = 0;        // N/2
    std::size_t factor_ = 1;      // O
    clBatchConvolvers convolvers_;  // the long filter at 1 / O of its rate
    std::vector<Lane> lanes_;
    UnclearedDoubles history_;  // interleaved input history
    UnclearedDoubles scratch_;  // interleaved output of one step
    int phase_ = 0;           // s
    int outputStart_ = 0;     // v
};
