/*
 * Turns the blocks of frames that the filter steps produce into the output stream. Emit decides
 * which part of a block to keep, from the start-up state and the running counts of frames read and
 * written, and Store appends that part after the output's valid bytes. CountRead has to be up to
 * date before a last step is emitted, because the end is computed from the frames read.
 */
#include "audio/resample/resampler_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/sample_accessor.h"

clStreamEmitter::clStreamEmitter(int channels, int bytesPerSample, std::int32_t inputRate,
                                 std::int32_t outputRate, std::int64_t delayFrames)
    : channels_(channels),
      bytesPerSample_(bytesPerSample),
      inputRate_(inputRate),
      outputRate_(outputRate),
      remainingDelay_(delayFrames) {}

bool clStreamEmitter::Emit(clAudioBuffer& output, const double* produced, int frames, bool last) {
    // At 44100 to 48000 Hz with 1000 frames read this is 1088.4, so the stream ends at 1090
    // frames.
    const double expected =
        static_cast<double>(outputRate_) * static_cast<double>(framesRead_) / inputRate_;
    const auto endFrames = [&](std::int64_t before) {
        return static_cast<std::int64_t>(std::floor(expected) + 2.0 -
                                         static_cast<double>(framesWritten_) -
                                         static_cast<double>(before));
    };
    if (!startup_) {
        // With 1000 frames written and an end at 1090, a last block of 200 stores 90. A last block
        // that falls short of the end is stored whole and returns false, so the stream goes on.
        if (last && expected + 2.0 <= static_cast<double>(framesWritten_ + frames)) {
            const std::int64_t k = std::max<std::int64_t>(endFrames(0), 0);
            Store(output, produced, 0, static_cast<int>(k), frames);
            framesWritten_ += k;
            return true;
        }
        Store(output, produced, 0, frames, frames);
        framesWritten_ += frames;
        return false;
    }
    // A delay of 250 over blocks of 100 drops two blocks whole, then the first 50 frames of the
    // third.
    if (frames < remainingDelay_) {
        remainingDelay_ -= frames;
        return false;
    }
    const int delay = static_cast<int>(remainingDelay_);
    if (last && expected + 2.0 <= static_cast<double>(framesWritten_ + frames - delay)) {
        const std::int64_t k = std::max<std::int64_t>(endFrames(delay), 0);
        Store(output, produced, delay, static_cast<int>(k), frames);
        framesWritten_ += k;
        return true;
    }
    Store(output, produced, delay, frames - delay, frames);
    framesWritten_ += frames - delay;
    if (!last) startup_ = false;
    return false;
}

// `firstFrame` and `frames` pick the part to keep; `producedFrames` only sizes the output.
void clStreamEmitter::Store(clAudioBuffer& output, const double* produced, int firstFrame,
                            int frames, int producedFrames) {
    if (frames <= 0) return;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    const std::uint32_t valid = output.Valid();
    // Grown only when short: shrinking it to fit would make the next call's sizing refill it.
    // A batch of queued input can emit several times what the call's own input sized the output
    // for, a step at a time; growing by half the capacity at least keeps those steps from copying
    // the whole output each.
    const std::uint32_t room = valid + static_cast<std::uint32_t>(producedFrames) * frameBytes;
    if (room > output.Capacity()) {
        // Worked out in 64 bits, as one and a half times a large capacity would wrap in 32.
        const std::uint64_t ahead = std::uint64_t{output.Capacity()} + output.Capacity() / 2;
        const std::uint32_t grown =
            static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ahead, room, UINT32_MAX));
        if (!output.Resize(grown, ResizeOptions::Keep)) {
            // Emit's result does not show this; the caller has to ask Failed().
            failed_ = true;
            return;
        }
    }
    const std::size_t count = static_cast<std::size_t>(frames) * channels_;
    const double* from = produced + static_cast<std::size_t>(firstFrame) * channels_;
    const clSampleAccessor writer(output.Format(), output.Data() + valid);
    if (writer.Kind() == SampleKind::Float64) {
        std::memcpy(output.Data() + valid, from, count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i) writer.WriteNormalized(i, from[i]);
    }
    output.SetValid(valid + static_cast<std::uint32_t>(frames) * frameBytes);
}
