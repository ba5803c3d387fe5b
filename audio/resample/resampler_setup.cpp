#include <cmath>

#include "audio/resample/resampler.h"

#include "audio/resample/resampler_cached_products.h"

bool clResampler::Setup(const clWaveFormat& source, std::int32_t targetRate) {
    Reset();
    const WaveFormatRecord& record = source.Record();
    outputRate_ = targetRate;
    targetRate_ = targetRate;
    channels_ = record.nChannels;
    inputRate_ = static_cast<std::int32_t>(record.nSamplesPerSec);
    bytesPerSample_ = record.wBitsPerSample / 8;
    if (inputRate_ == outputRate_) return true;
    if (bytesPerSample_ == 0 || channels_ == 0) return false;
    for (const std::int32_t rate : {inputRate_, outputRate_}) {
        if (rate < kLowestRate || rate > kHighestRate) return false;
    }
    design_ = CachedDesign(inputRate_, outputRate_, channels_);
    if (design_ == nullptr) return false;
    const ResamplerDesign& design = *design_;
    const auto prepare = [&](auto& engine) {
        engine.Prepare(design, channels_, inputRate_, outputRate_);
        plan_.assign(static_cast<std::size_t>(engine.BatchSteps()), StepPlan{});
        emitter_ = clStreamEmitter(channels_, bytesPerSample_, inputRate_, outputRate_,
                                   engine.DelayFrames());
    };
    if (clWholeDownEngine::Takes(design, inputRate_, outputRate_)) {
        prepare(engine_.emplace<clWholeDownEngine>());
    } else if (!design.up) {
        prepare(engine_.emplace<clDownEngine>());
    } else if (design.oversampling == 1) {
        prepare(engine_.emplace<clFoldedEngine>());
    } else {
        prepare(engine_.emplace<clUpEngine>());
    }
    flushFrames_ = FramesToFlush();
    ready_ = true;
    return true;
}

// The silence must reach past both filters' delay, or the last input frames never come out;
// the taps and a few frames more cover the steps' rounding and the short filter's own reach.
// More silence changes no output frame (the stream is cut at its exact length) but costs a
// conversion of it: 16384 frames are two seconds at 8 kHz, most of a short file's time.
std::uint32_t clResampler::FramesToFlush() const {
    const double delay = std::ceil(design_->delayFrames * inputRate_ / outputRate_);
    return static_cast<std::uint32_t>(delay) + static_cast<std::uint32_t>(design_->polyphase.taps) +
           64;
}

const ResamplerDesign& clResampler::Design() const {
    static const ResamplerDesign kNone;
    return design_ != nullptr ? *design_ : kNone;
}

// A fresh converter: every field back to its constructed value, none left to a list.
void clResampler::Reset() {
    *this = clResampler{};
}
