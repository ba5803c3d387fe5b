#pragma once

// Down-sampling: the input, as if zero-stuffed by O, goes through the long filter in the split
// engine's O phase planes, and the polyphase stage decimates each step's N/2 positions to Fout
// straight from them.
//
// Conventions: lanes of one or two adjacent channels (two travel as one complex block); input
// frames are staged into the lanes' blocks as they come, a batch's worth at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_batch_convolvers.h"
#include "audio/resample/resampler_emitter.h"
#include "audio/resample/resampler_kernels.h"
#include "audio/resample/resampler_steps.h"

class clDownEngine : public clStepEngine {
  public:
    void Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                 std::int32_t outputRate);

    // Frames staged for the next batch.
    std::size_t Staged() const { return staged_; }
    // The first `frames` whole frames of `source` after the staged ones.
    void StageFrames(const clAudioBuffer& source, std::size_t frames);
    void StageSilence(std::size_t frames);
    // Filters the staged frames and decimates the plan's `steps` from them.
    void Batch(const ResamplerDesign& design, const std::vector<StepPlan>& plan, std::size_t steps,
               const Emission& emit);

  private:
    struct Lane : LaneChannels {
        // The long filter's O phase results, a real and an imaginary plane each, `plane` apart.
        UnclearedDoubles work;
        std::size_t plane = 0;
        // The last results of each phase plane of the batch before, which the decimation still
        // reads.
        AlignedDoubles carry;
        // Two blocks of the long filter's input, taken in turn: each holds the last input frames
        // of the batch before (which the filter still reaches back to) and then the frames
        // staged for this one, a real and an imaginary plane of `blockPlane` each.
        UnclearedDoubles blocks;
        std::size_t blockPlane = 0;
        double* Block(int block, int part) {
            return blocks.data() + static_cast<std::size_t>(2 * block + part) * blockPlane;
        }
    };

    std::size_t BatchInputs(int steps, std::size_t half) const;
    clBatchConvolvers::KeyFor SpectraKeys() const;
    static clBatchConvolvers::MakeTaps LongFilter(const ResamplerDesign& design);
    void Align(const ResamplerDesign& design, std::int32_t outputRate);
    // Where the next staged frame of a lane's channel goes.
    double* StagingEnd(Lane& lane, int part);
    // `offset`: where the step's decimation position 0 lies, counted in R1 positions from the
    // batch's first input frame.
    int DecimateStep(const ResamplerDesign& design, std::int64_t offset);
    // Copies each phase plane's last results to the lookback of the plane (toPlanes) or back.
    void CarryLookback(std::size_t inputs, bool toPlanes);

    int channels_ = 0;
    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    int factor_ = 1;                // O
    std::size_t half_ = 0;          // N/2
    std::size_t tapCount_ = 0;      // the long filter's
    clBatchConvolvers convolvers_;  // the long filter at 1 / O of its rate, in O phases
    ResidueTable residues_;         // the decimation filter as it reads the phase results
    std::size_t inputHistory_ = 0;  // frames of input the long filter reaches back over
    std::size_t lookback_ = 0;      // results before a batch's first the decimation reads
    std::vector<Lane> lanes_;
    AlignedDoubles scratch_;               // interleaved output of one step
    std::size_t staged_ = 0;               // frames in the lanes' blocks after the history
    int block_ = 0;                        // the lanes' block being filled
    std::int64_t decimationPosition_ = 0;  // r2, in R2 units
    int decimationPhase_ = 0;              // s2
};
