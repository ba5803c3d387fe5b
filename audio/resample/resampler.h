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
#include <memory>
#include <variant>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/byte_queue.h"
#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_down_engine.h"
#include "audio/resample/resampler_emitter.h"
#include "audio/resample/resampler_folded_engine.h"
#include "audio/resample/resampler_steps.h"
#include "audio/resample/resampler_up_engine.h"
#include "audio/resample/resampler_whole_down_engine.h"
#include "audio/wave_format.h"

// The shell of the converter: the input queue, the plan of each batch of steps, the emission
// and the trim to the exact length. The filtering is one of four engines, which own their
// state: up-sampling, up-sampling by a whole factor (both filters folded into one),
// down-sampling, and down-sampling by a whole factor (only the kept outputs filtered).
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
    // An empty design while none is prepared.
    const ResamplerDesign& Design() const;
    // Frames of silence the final call appends to flush the filters.
    std::uint32_t FlushFrames() const { return flushFrames_; }

  private:
    std::uint32_t FramesToFlush() const;
    // The steps `available` bytes of waiting input can feed the engine now, at most one batch;
    // none while a non-final call cannot fill a whole batch.
    std::size_t PlanBatch(const clStepEngine& engine, std::uint64_t available, bool final);
    void CountTaken(std::size_t steps);
    bool Stream(std::monostate&, clAudioBuffer& source, bool final);
    // Up and folded: the source through the byte queue, a batch at a time.
    template <typename Engine>
    bool Stream(Engine& engine, clAudioBuffer& source, bool final);
    // Down: the source's frames (and the final call's silence) straight into the engine's blocks
    // as they come, a batch at a time; the frames of a batch not yet whole wait there, not in
    // the queue.
    bool Stream(clDownEngine& engine, clAudioBuffer& source, bool final);
    void TrimToExactLength(std::uint32_t callBytes);

    clAudioBuffer output_;
    clByteQueue queue_;
    // Shared with the set-ups of the same kind, and never changed.
    std::shared_ptr<const ResamplerDesign> design_;
    std::variant<std::monostate, clUpEngine, clFoldedEngine, clDownEngine, clWholeDownEngine>
        engine_;
    clStreamEmitter emitter_;
    std::vector<StepPlan> plan_;  // the steps of the batch at hand

    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    std::int32_t targetRate_ = 0;
    int channels_ = 0;
    int bytesPerSample_ = 0;
    bool ready_ = false;             // a design is prepared
    std::uint32_t flushFrames_ = 0;  // silence the final call appends
    std::uint64_t totalInputBytes_ = 0;
    std::uint64_t totalOutputBytes_ = 0;
};
