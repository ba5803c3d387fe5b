#include "audio/resample/resampler_whole_down_engine.h"

bool clWholeDownEngine::Takes(const ResamplerDesign& design, std::int32_t inputRate,
                              std::int32_t outputRate) {
    if (design.up || design.oversampling != 1 || inputRate % outputRate != 0) return false;
    // Beyond the most phase streams the split engine sums, every position is filtered.
    return inputRate / outputRate <= static_cast<std::int32_t>(clPairFft::Products::kMost);
}

// As up-sampling's design reads it: the long filter at R2 = D x Fout = Fin keeps every D-th of
// its outputs, and the interpolation from Fin to R2 (R1 = Fin, one phase of one tap, 1.0) hands
// each input frame on unchanged, one per output position.
void clWholeDownEngine::Prepare(const ResamplerDesign& design, int channels,
                                std::int32_t inputRate, std::int32_t outputRate) {
    const int factor = inputRate / outputRate;
    keptOutputs_ = ResamplerDesign{};
    keptOutputs_.up = true;
    keptOutputs_.g = outputRate;
    keptOutputs_.oversampling = factor;
    keptOutputs_.rate1 = inputRate;
    keptOutputs_.rate2 = inputRate;
    keptOutputs_.polyphaseLength = 1;
    keptOutputs_.fftLength = design.fftLength;
    keptOutputs_.fftSize = design.fftSize;
    keptOutputs_.fftCutoff = design.fftCutoff;
    PolyphaseTable& identity = keptOutputs_.polyphase;
    identity.phases = 1;
    identity.taps = 1;
    identity.coefficients = {1.0};
    Double(identity);
    identity.order.assign(static_cast<std::size_t>(factor), 0);
    identity.step.assign(static_cast<std::size_t>(factor), channels);
    // The long filter is read from the design itself: a copy of its N values would be the
    // largest allocation of the set-up. Batches stay at 32768 points: beyond them, the D spectra
    // and streams of a larger transform double the set-up and the stream's last, partial batch,
    // which a short file pays in full, for a few per cent on long files.
    constexpr std::size_t kMostPoints = 32768;
    clUpEngine::Prepare(keptOutputs_, design, kMostPoints, channels, inputRate, outputRate);
}

void clWholeDownEngine::Batch(const ResamplerDesign& design, const clAudioBuffer& taken,
                              const std::vector<StepPlan>& plan, std::size_t steps,
                              const Emission& emit) {
    clUpEngine::Batch(keptOutputs_, design, taken, plan, steps, emit);
}
