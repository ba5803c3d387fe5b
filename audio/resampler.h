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

#include <cstdint>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/byte_queue.h"
#include "audio/resampler_convolver.h"
#include "audio/resampler_design.h"
#include "audio/resampler_split_convolver.h"
#include "audio/wave_format.h"

class clResampler {
  public:
    // False for a ratio the design cannot handle, an internal rate beyond 32 bits, no channels
    // or no bytes per sample; the converter is then unusable until the next Setup.
    bool Setup(const clWaveFormat& source, std::int32_t targetRate);
    // False only when the output storage cannot be had; the queue and the state then stay.
    bool Process(clAudioBuffer& source, bool final);
    // Releases filters, tables and buffers, zeroes the streaming state and empties the queue.
    void Reset();

    clAudioBuffer& Output() { return output_; }
    std::int32_t TargetRate() const { return targetRate_; }
    const ResamplerDesign& Design() const { return design_; }
    const clFftConvolver& Convolver() const { return convolver_; }

  private:
    // Channels that share one FFT block: two as a complex pair, or one alone.
    struct Lane {
        int firstChannel = 0;
        int width = 1;
        // One plane of N values per channel, `plane` apart; after the split engine, N frames.
        std::vector<double> work;
        std::size_t plane = 0;
        std::vector<double> carry;  // up: overlap; down: decimation input (interleaved by width)
    };

    void PrepareSplit();
    void PrepareBuffers();
    void Align();
    std::uint32_t FramesNeeded() const;
    bool RunStep(const clAudioBuffer& taken, std::uint32_t neededFrames, bool last);
    void ReadStepInput(const clAudioBuffer& taken, std::uint32_t neededFrames, double* area);
    void StepUp();
    void StepDown();
    void InterpolateLane(Lane& lane, std::int64_t startFrame);
    void Convolve(Lane& lane);
    void ConvolveStuffed(Lane& lane, std::size_t startStuff, std::size_t inputs);
    void MergeIntoCarry(Lane& lane, std::size_t from, double* carry, bool add);
    int EmitLaneUp(Lane& lane);
    int DecimateLane(Lane& lane);
    // Emits P frames of the output scratch per the start-up and end rules; true when the stream
    // has stopped (its end is reached).
    bool Emit(int frames);
    void Store(int firstFrame, int frames, int producedFrames);
    void TrimToExactLength(std::uint32_t callBytes);

    clAudioBuffer output_;
    clByteQueue queue_;
    ResamplerDesign design_;
    clFftConvolver convolver_;
    clSplitConvolver splitConvolver_;  // down with O > 1: the long filter without the zeros
    bool split_ = false;
    std::vector<Lane> lanes_;

    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    std::int32_t targetRate_ = 0;
    int channels_ = 0;
    int bytesPerSample_ = 0;
    bool ready_ = false;  // a design is prepared

    std::vector<double> history_;  // up: interleaved input history
    std::vector<double> input_;    // down: interleaved step input
    std::vector<double> scratch_;  // interleaved output of one step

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
    int stuffStart_ = 0;                   // down: z
    std::int64_t decimationPosition_ = 0;  // down: r2, in R2 units
    int decimationPhase_ = 0;              // down: s2
};
