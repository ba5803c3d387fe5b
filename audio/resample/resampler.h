#pragma once

// Stage 3 of the conversion chain: changes the sample rate by a rational ratio with the
// two-stage filter of resampler_design.h, block by block.
//
// Conventions: blocks of any size, in any sample layout the chain knows; the output keeps the
// source's layout and channel count at the target rate. Counts are in bytes unless a name says
// frames. The output buffer is owned by the converter and valid until the next call; a call may
// return no bytes while too little input is queued for a processing step. The final call
// flushes the filters and trims the whole stream to floor(input frames x Fout / Fin) frames,
// with the first output frame aligned with the first input frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/byte_queue.h"
#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_kernels.h"
#include "audio/resample/resampler_split_convolver.h"
#include "audio/wave_format.h"

class clResampler {
  public:
    // Rates the converter takes, either side. Beyond them its filters and the output of a single
    // block outgrow any sensible memory, and the flush no longer fits a call.
    static constexpr std::int32_t kLowestRate = 1000;
    static constexpr std::int32_t kHighestRate = 768000;

    // False for a rate outside the bounds above, a ratio the design cannot handle, an internal
    // rate beyond 32 bits, no channels or no bytes per sample; the converter is then unusable
    // until the next Setup.
    bool Setup(const clWaveFormat& source, std::int32_t targetRate);
    // False only when the output storage cannot be had; the queue and the state then stay.
    bool Process(clAudioBuffer& source, bool final);
    // Releases filters, tables and buffers, zeroes the streaming state and empties the queue.
    void Reset();

    clAudioBuffer& Output() { return output_; }
    std::int32_t TargetRate() const { return targetRate_; }
    const ResamplerDesign& Design() const { return design_; }
    // Frames of silence the final call appends to flush the filters.
    std::uint32_t FlushFrames() const { return flushFrames_; }

  private:
    // Channels that share one FFT block: two as a complex pair, or one alone.
    struct Lane {
        int firstChannel = 0;
        int width = 1;
        // Planes `plane` apart. Up: the batch's interpolated block in its O phase streams, a real
        // and an imaginary plane each, then the long filter's kept outputs, a plane per channel.
        // Down: the long filter's O phase results, a real and an imaginary plane each.
        AlignedDoubles work;
        std::size_t plane = 0;
        std::size_t streams = 0;  // up: O, the streams ahead of the kept outputs
        double* Kept(int channel) { return work.data() + KeptAt(channel); }
        const double* Kept(int channel) const { return work.data() + KeptAt(channel); }
        std::size_t KeptAt(int channel) const {
            return (2 * streams + static_cast<std::size_t>(channel)) * plane;
        }
        // Up: the long filter's kept outputs beyond the batch, one plane of `carryPlane` per
        // channel. Down: the last results of each phase plane of the batch before, which the
        // decimation still reads. Folded: the output streams, interleaved by width.
        AlignedDoubles carry;
        std::size_t carryPlane = 0;
        // Down: two blocks of the long filter's input, taken in turn: each holds the last input
        // frames of the batch before (which the filter still reaches back to) and then the
        // frames staged for this one, a real and an imaginary plane of `blockPlane` each.
        AlignedDoubles blocks;
        std::size_t blockPlane = 0;
        double* Block(int block, int part) {
            return blocks.data() + static_cast<std::size_t>(2 * block + part) * blockPlane;
        }
    };
    // One step of a batch: frames it needs, frames of input it is given, and whether it is the
    // stream's last.
    struct StepPlan {
        std::uint32_t needed = 0;
        std::uint32_t taken = 0;
        bool last = false;
    };
    // The state the frames needed by a step depend on.
    struct StepCursor {
        std::int64_t historyFrames = 0;
        std::int64_t readPosition = 0;
        int stuffStart = 0;
    };

    void PrepareEngine();
    clSplitConvolver::Use EngineUse() const;
    int ChooseBatchSteps(std::size_t filterLength) const;
    std::size_t BatchInputs(int steps) const;
    std::size_t BatchLength(int steps) const;
    std::size_t MostFramesPerStep() const;
    std::size_t FoldedStreamLength() const;
    void PrepareBuffers();
    std::uint32_t FramesToFlush() const;
    void Align();
    StepCursor Cursor() const;
    void SetCursor(const StepCursor& cursor);
    std::uint32_t FramesNeeded(const StepCursor& cursor) const;
    void Advance(StepCursor& cursor, std::uint32_t neededFrames) const;
    // The steps `available` bytes of waiting input can feed now, at most one batch; none while
    // a non-final call cannot fill a whole batch.
    std::size_t PlanBatch(std::uint64_t available, bool final);
    void CountTaken(std::size_t steps);
    // The state moved on past the batch's steps; returns the frames they need in all.
    std::size_t AdvanceBatch(std::size_t steps);
    // Up and folded: the source through the byte queue, a batch at a time.
    bool StreamQueued(clAudioBuffer& source, bool final);
    // Down: the source's frames (and the final call's silence) straight into the lanes' blocks
    // as they come, a batch at a time; the frames of a batch not yet whole wait there, not in
    // the queue.
    void StreamDown(clAudioBuffer& source, bool final);
    // Frames the next whole batch takes.
    std::size_t BatchFrames() const;
    // The first `frames` whole frames of `source` after the staged ones.
    void StageFrames(const clAudioBuffer& source, std::size_t frames);
    void StageSilence(std::size_t frames);
    // Where the next staged frame of a lane's channel goes.
    double* StagingEnd(Lane& lane, int part);
    // Folded: the batch's input frames into input_.
    std::size_t ReadBatchInput(const clAudioBuffer& taken, std::size_t steps);
    void ReadFrames(const clAudioBuffer& taken, std::size_t firstFrame, std::uint32_t frames,
                    std::uint32_t neededFrames, double* area) const;
    void BatchUp(const clAudioBuffer& taken, std::size_t steps);
    void InterpolateStep(const StepPlan& step, const clAudioBuffer& taken, std::size_t firstFrame,
                         std::size_t blockOffset);
    int EmitStepUp(std::size_t keptOffset);
    void BatchFolded(const clAudioBuffer& taken, std::size_t steps);
    const double* FoldedStep(std::size_t at);
    void UndoStartOfFoldedStream(std::size_t inputs);
    void ShiftFoldedStream(std::int64_t fromFrame, std::int64_t toFrame);
    void BatchDown(std::size_t steps);
    // `offset`: where the step's decimation position 0 lies, counted in R1 positions from the
    // batch's first input frame.
    int DecimateStep(std::int64_t offset);
    // Copies each phase plane's last results to the lookback of the plane (toPlanes) or back.
    void CarryLookback(std::size_t inputs, bool toPlanes);
    // Emits P frames, interleaved like the output (the output scratch, or a stream laid out the
    // same), per the start-up and end rules; true when the stream has stopped (its end is
    // reached).
    bool Emit(const double* produced, int frames);
    void Store(const double* produced, int firstFrame, int frames, int producedFrames);
    void TrimToExactLength(std::uint32_t callBytes);

    clAudioBuffer output_;
    clByteQueue queue_;
    ResamplerDesign design_;
    clSplitConvolver splitConvolver_;  // the long filter at 1 / O of its rate, a batch at a time
    int batchSteps_ = 1;               // steps that share one run of the long filter
    int factor_ = 1;                   // the split engine's: O, or P when folded
    bool folded_ = false;              // up with O = 1: both filters as one, applied at Fin
    std::size_t foldedLength_ = 0;
    std::vector<double> shortFilter_;  // folded: the interpolation filter from index 0
    std::vector<double> longFilter_;   // the long filter from index 0, without the 2 / N
    std::vector<StepPlan> plan_;
    std::vector<Lane> lanes_;

    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    std::int32_t targetRate_ = 0;
    int channels_ = 0;
    int bytesPerSample_ = 0;
    bool ready_ = false;             // a design is prepared
    std::uint32_t flushFrames_ = 0;  // silence the final call appends

    ResidueTable residues_;         // down: the decimation filter as it reads the phase results
    std::size_t inputHistory_ = 0;  // down: frames of input the long filter reaches back over
    std::size_t lookback_ = 0;      // down: results before a batch's first the decimation reads

    AlignedDoubles history_;  // up: interleaved input history
    AlignedDoubles input_;    // folded: interleaved input of a batch
    AlignedDoubles scratch_;  // interleaved output of one step

    // Streaming state.
    bool startup_ = true;
    std::int64_t remainingDelay_ = 0;
    bool end_ = false;
    bool failed_ = false;
    std::int64_t framesRead_ = 0;
    std::int64_t framesWritten_ = 0;
    std::uint64_t totalInputBytes_ = 0;
    std::uint64_t totalOutputBytes_ = 0;
    std::int64_t historyFrames_ = 0;       // up: H
    std::int64_t readPosition_ = 0;        // up: r, in R1 units
    int phase_ = 0;                        // up: s
    int outputStart_ = 0;                  // up: v
    int streamOffset_ = 0;                 // up: v at the batch's start
    int stuffStart_ = 0;                   // down: z
    std::size_t staged_ = 0;               // down: frames in the lanes' blocks after the history
    int block_ = 0;                        // down: the lanes' block being filled
    std::int64_t decimationPosition_ = 0;  // down: r2, in R2 units
    int decimationPhase_ = 0;              // down: s2
    std::int64_t foldedRead_ = 0;          // folded: input frames filtered so far
    std::int64_t foldedNext_ = 0;          // folded: G's output position of the next step
    std::size_t foldedValid_ = 0;          // folded: stream positions holding G's output
};
