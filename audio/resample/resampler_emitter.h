#pragma once

// The rate converter's output side: discards the filters' start-up delay, stops the stream two
// frames past Fout x frames read / Fin once its last step comes, and stores what it keeps in the
// output's sample layout.
//
// Conventions: produced frames are interleaved doubles, as the output's channels are.

#include <cstdint>

#include "audio/audio_buffer.h"

class clStreamEmitter {
  public:
    clStreamEmitter() = default;
    // delayFrames: output frames to discard at the start.
    clStreamEmitter(int channels, int bytesPerSample, std::int32_t inputRate,
                    std::int32_t outputRate, std::int64_t delayFrames);

    // Input frames taken from the stream (zero frames that fill a step do not count).
    void CountRead(std::int64_t frames) { framesRead_ += frames; }
    // Emits `frames` produced frames into `output` per the start-up and end rules; `last` marks
    // the stream's last step. True when the stream has stopped (its end is reached).
    bool Emit(clAudioBuffer& output, const double* produced, int frames, bool last);
    // The output could not grow to take a step's frames.
    bool Failed() const { return failed_; }

  private:
    void Store(clAudioBuffer& output, const double* produced, int firstFrame, int frames,
               int producedFrames);

    int channels_ = 0;
    int bytesPerSample_ = 0;
    std::int32_t inputRate_ = 0;
    std::int32_t outputRate_ = 0;
    bool startup_ = true;
    std::int64_t remainingDelay_ = 0;
    bool failed_ = false;
    std::int64_t framesRead_ = 0;
    std::int64_t framesWritten_ = 0;
};

// An engine's way out: the emitter and the output of the call.
struct Emission {
    clStreamEmitter& emitter;
    clAudioBuffer& output;
    bool operator()(const double* produced, int frames, bool last) const {
        return emitter.Emit(output, produced, frames, last);
    }
};
