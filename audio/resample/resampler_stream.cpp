#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_kernels.h"
#include "audio/resample/vector_kernels.h"
#include "audio/sample_accessor.h"

bool clResampler::Process(clAudioBuffer& source, bool final) {
    totalInputBytes_ += source.Valid();
    if (source.Format().Record().nSamplesPerSec == static_cast<std::uint32_t>(targetRate_)) {
        output_.Borrow(source);
        return true;
    }
    if (!ready_) return false;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    clWaveFormat format = source.Format();
    format.SetRate(static_cast<std::uint32_t>(outputRate_));
    const std::int64_t estimate =
        (static_cast<std::int64_t>(source.Valid() / frameBytes) + flushFrames_) * outputRate_ /
        inputRate_;
    const std::uint64_t outputBytes =
        static_cast<std::uint64_t>(channels_) * 2 * estimate * bytesPerSample_;
    if (outputBytes > UINT32_MAX) return false;
    output_.Format() = format;
    if (!output_.Resize(static_cast<std::uint32_t>(outputBytes), ResizeOptions::None)) return false;

    if (design_.up) {
        if (!StreamQueued(source, final)) return false;
    } else {
        StreamDown(source, final);
        if (failed_) return false;
    }
    totalOutputBytes_ += output_.Valid();
    if (final) TrimToExactLength(output_.Valid());
    return true;
}

bool clResampler::StreamQueued(clAudioBuffer& source, bool final) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    queue_.Append(source, true);
    bool ok = true;
    if (final) {
        clAudioBuffer silence;
        silence.Format() = source.Format();
        ok = silence.Resize(flushFrames_ * frameBytes, ResizeOptions::Clear);
        silence.SetValid(ok ? flushFrames_ * frameBytes : 0);
        queue_.Append(silence);
    }
    while (ok) {
        const std::size_t steps = PlanBatch(queue_.Available(), final);
        if (steps == 0) break;
        std::uint64_t frames = 0;
        for (std::size_t i = 0; i < steps; ++i) frames += plan_[i].taken;
        clAudioBuffer& taken = queue_.Take(static_cast<std::uint32_t>(frames * frameBytes));
        CountTaken(steps);
        if (folded_) {
            BatchFolded(taken, steps);
        } else {
            BatchUp(taken, steps);
        }
        ok = !failed_;
    }
    // Owned before returning, after a failure too: the source's bytes are the caller's.
    queue_.Compact(0);
    return ok;
}

// The queue still borrows the source while it is empty, and holds no more than a frame's
// fraction between calls: whole frames are staged as they come.
void clResampler::StreamDown(clAudioBuffer& source, bool final) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    queue_.Append(source, true);
    std::size_t silence = final ? flushFrames_ : 0;
    while (!failed_) {
        const std::size_t room = BatchFrames() - staged_;
        const std::size_t queued = std::min<std::size_t>(room, queue_.Available() / frameBytes);
        StageFrames(queue_.Take(static_cast<std::uint32_t>(queued * frameBytes)), queued);
        const std::size_t quiet = std::min(room - queued, silence);
        StageSilence(quiet);
        silence -= quiet;
        const bool more = queue_.Available() >= frameBytes || silence > 0;
        const std::size_t steps = PlanBatch(std::uint64_t{staged_} * frameBytes, final && !more);
        if (steps == 0) break;
        CountTaken(steps);
        BatchDown(steps);
    }
    queue_.Compact(0);
}

std::size_t clResampler::BatchFrames() const {
    StepCursor cursor = Cursor();
    std::size_t frames = 0;
    for (int i = 0; i < batchSteps_; ++i) {
        const std::uint32_t needed = FramesNeeded(cursor);
        frames += needed;
        Advance(cursor, needed);
    }
    return frames;
}

clResampler::StepCursor clResampler::Cursor() const {
    return StepCursor{historyFrames_, readPosition_, stuffStart_};
}

std::uint32_t clResampler::FramesNeeded(const StepCursor& cursor) const {
    const int half = design_.fftSize / 2;
    const int o = design_.oversampling;
    if (!design_.up) return static_cast<std::uint32_t>((half - cursor.stuffStart - 1) / o + 1);
    const double span =
        std::ceil(static_cast<double>(half) * inputRate_ / (static_cast<double>(o) * outputRate_));
    const double frames =
        span + 1.0 + design_.polyphase.taps - static_cast<double>(cursor.historyFrames);
    return frames > 0 ? static_cast<std::uint32_t>(frames) : 0;
}

// The state after a step of `neededFrames`; the history frames it consumed are dropped.
void clResampler::Advance(StepCursor& cursor, std::uint32_t neededFrames) const {
    const std::int64_t half = design_.fftSize / 2;
    const std::int64_t o = design_.oversampling;
    if (!design_.up) {
        cursor.stuffStart = static_cast<int>(cursor.stuffStart + neededFrames * o - half);
        return;
    }
    const std::int64_t phases = design_.rate1 / inputRate_;
    cursor.historyFrames += neededFrames;
    cursor.readPosition += (inputRate_ / design_.g) * half / o;
    const std::int64_t consumed = (cursor.readPosition - 1) / phases;
    cursor.historyFrames -= consumed;
    cursor.readPosition -= phases * consumed;
}

// Batches always hold the same steps whatever the blocking: every batch of a non-final call is
// whole, and only the stream's end cuts one short.
std::size_t clResampler::PlanBatch(std::uint64_t available, bool final) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bytesPerSample_) * channels_;
    StepCursor cursor = Cursor();
    std::size_t steps = 0;
    while (steps < plan_.size()) {
        const std::uint32_t needed = FramesNeeded(cursor);
        std::uint64_t take = needed * frameBytes;
        if (take > available) {
            if (!final) return 0;
            take = available / frameBytes * frameBytes;
        }
        if (take == 0) break;
        available -= take;
        StepPlan& step = plan_[steps++];
        step = StepPlan{needed, static_cast<std::uint32_t>(take / frameBytes),
                        final && available == 0};
        if (step.last || step.taken < step.needed) break;
        Advance(cursor, needed);
    }
    return steps;
}

void clResampler::CountTaken(std::size_t steps) {
    for (std::size_t i = 0; i < steps; ++i) framesRead_ += plan_[i].taken;
}

void clResampler::SetCursor(const StepCursor& cursor) {
    historyFrames_ = cursor.historyFrames;
    readPosition_ = cursor.readPosition;
    stuffStart_ = cursor.stuffStart;
}

std::size_t clResampler::AdvanceBatch(std::size_t steps) {
    std::size_t frames = 0;
    StepCursor cursor = Cursor();
    for (std::size_t i = 0; i < steps; ++i) {
        frames += plan_[i].needed;
        Advance(cursor, plan_[i].needed);
    }
    SetCursor(cursor);
    return frames;
}

// The batch's steps' frames one after another into the batch input, each step zero-filled to its
// need, and the state moved on past them; returns the frames written.
std::size_t clResampler::ReadBatchInput(const clAudioBuffer& taken, std::size_t steps) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::size_t frame = 0, inputs = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const StepPlan& step = plan_[i];
        ReadFrames(taken, frame, step.taken, step.needed, input_.data() + inputs * channels);
        frame += step.taken;
        inputs += step.needed;
    }
    return AdvanceBatch(steps);
}

namespace {

// Frames of float64 samples, at any byte alignment, into planes: `width` channels from
// `firstChannel` of `channels`.
void SplitDoubles(const std::uint8_t* frames, std::size_t count, std::size_t channels,
                  std::size_t firstChannel, int width, double* real, double* imaginary) {
    const std::size_t frameBytes = channels * sizeof(double);
    const std::uint8_t* at = frames + firstChannel * sizeof(double);
    if (width == 2) {
        for (std::size_t j = 0; j < count; ++j, at += frameBytes) {
            double pair[2];
            std::memcpy(pair, at, sizeof pair);
            real[j] = pair[0];
            imaginary[j] = pair[1];
        }
        return;
    }
    for (std::size_t j = 0; j < count; ++j, at += frameBytes)
        std::memcpy(real + j, at, sizeof(double));
}

}  // namespace

void clResampler::StageFrames(const clAudioBuffer& source, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const clSampleAccessor reader(source.Format(), const_cast<std::uint8_t*>(source.Data()));
    const bool direct = reader.Kind() == SampleKind::Float64;
    for (Lane& lane : lanes_) {
        const std::size_t first = static_cast<std::size_t>(lane.firstChannel);
        double* real = StagingEnd(lane, 0);
        double* imaginary = StagingEnd(lane, 1);
        if (direct) {
            SplitDoubles(source.Data(), frames, channels, first, lane.width, real, imaginary);
            continue;
        }
        for (std::size_t j = 0; j < frames; ++j) {
            const std::size_t index = j * channels + first;
            real[j] = reader.ReadNormalized(index);
            if (lane.width == 2) imaginary[j] = reader.ReadNormalized(index + 1);
        }
    }
    staged_ += frames;
}

double* clResampler::StagingEnd(Lane& lane, int part) {
    return lane.Block(block_, part) + inputHistory_ + staged_;
}

void clResampler::StageSilence(std::size_t frames) {
    for (Lane& lane : lanes_) {
        for (int part = 0; part < lane.width; ++part) {
            double* at = StagingEnd(lane, part);
            std::fill(at, at + frames, 0.0);
        }
    }
    staged_ += frames;
}

// Frames firstFrame .. firstFrame + frames - 1 of the taken bytes into `area`, then zero frames
// up to neededFrames.
void clResampler::ReadFrames(const clAudioBuffer& taken, std::size_t firstFrame,
                             std::uint32_t frames, std::uint32_t neededFrames, double* area) const {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const std::size_t first = firstFrame * channels;
    const std::size_t count = static_cast<std::size_t>(frames) * channels;
    const std::size_t wanted = static_cast<std::size_t>(neededFrames) * channels;
    const clSampleAccessor reader(taken.Format(), const_cast<std::uint8_t*>(taken.Data()));
    if (reader.Kind() == SampleKind::Float64) {
        std::memcpy(area, taken.Data() + first * sizeof(double), count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i) area[i] = reader.ReadNormalized(first + i);
    }
    std::fill(area + count, area + wanted, 0.0);
}

// Interpolates each step's N/2 samples at O x Fout, filters the whole batch and keeps every
// O-th output; the filter's tail beyond the batch waits in the carry for the next one.
void clResampler::BatchUp(const clAudioBuffer& taken, std::size_t steps) {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    streamOffset_ = outputStart_;
    std::size_t frame = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        InterpolateStep(plan_[i], taken, frame, i * half);
        frame += plan_[i].taken;
    }
    for (Lane& lane : lanes_) {
        splitConvolver_.ConvolveStreams(lane.work.data(), lane.plane, steps * half,
                                        static_cast<std::size_t>(streamOffset_), lane.width == 2,
                                        lane.Kept(0), lane.Kept(1));
        for (int k = 0; k < lane.width; ++k) {
            double* kept = lane.Kept(k);
            const double* carry = lane.carry.data() + static_cast<std::size_t>(k) * lane.carryPlane;
            for (std::size_t j = 0; j < lane.carryPlane; ++j) kept[j] += carry[j];
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        end_ = plan_[i].last;
        const int produced = EmitStepUp(kept);
        kept += static_cast<std::size_t>(produced);
        if (Emit(scratch_.data(), produced)) return;  // the stream has ended: nothing more to keep
    }
    // Kept outputs past the transform's points lie beyond the linear convolution: zeros.
    const std::size_t points = splitConvolver_.Points();
    for (Lane& lane : lanes_) {
        for (int k = 0; k < lane.width; ++k) {
            const double* from = lane.Kept(k);
            double* carry = lane.carry.data() + static_cast<std::size_t>(k) * lane.carryPlane;
            for (std::size_t j = 0; j < lane.carryPlane; ++j)
                carry[j] = kept + j < points ? from[kept + j] : 0.0;
        }
    }
}

// One step's input into the history, N/2 interpolated samples per channel into the lanes'
// blocks at `blockOffset`, and the history the next step no longer needs dropped.
void clResampler::InterpolateStep(const StepPlan& step, const clAudioBuffer& taken,
                                  std::size_t firstFrame, std::size_t blockOffset) {
    const int half = design_.fftSize / 2;
    ReadFrames(taken, firstFrame, step.taken, step.needed,
               history_.data() + historyFrames_ * channels_);
    const std::int64_t startFrame =
        ((readPosition_ - 1) * inputRate_ + design_.rate1) / design_.rate1;
    const int startPhase = phase_;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    std::array<double*, 3> streams{};  // O is at most 3
    for (Lane& lane : lanes_) {
        for (std::size_t q = 0; q < o; ++q) {
            streams[q] = lane.work.data() + 2 * q * lane.plane +
                         clSplitConvolver::StreamDelay(q, static_cast<std::size_t>(streamOffset_));
        }
        phase_ = startPhase;
        InterpolateBlock(history_.data(), channels_, lane.width,
                         startFrame * channels_ + lane.firstChannel, design_.polyphase, phase_,
                         streams.data(), design_.oversampling, blockOffset,
                         static_cast<std::ptrdiff_t>(lane.plane), half);
    }
    const std::int64_t before = historyFrames_ + step.needed;
    StepCursor cursor = Cursor();
    Advance(cursor, step.needed);
    const std::int64_t consumed = before - cursor.historyFrames;
    std::copy(history_.begin() + consumed * channels_, history_.begin() + before * channels_,
              history_.begin());
    SetCursor(cursor);
}

// The kept outputs of one step into the output scratch: those at or after keptOffset that fall
// within its N/2 positions.
int clResampler::EmitStepUp(std::size_t keptOffset) {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    const std::size_t v = static_cast<std::size_t>(outputStart_);
    const std::size_t emitted = (half - v + o - 1) / o;
    const std::size_t channels = static_cast<std::size_t>(channels_);
    for (const Lane& lane : lanes_) {
        for (int k = 0; k < lane.width; ++k) {
            const double* kept = lane.Kept(k) + keptOffset;
            double* out = scratch_.data() + lane.firstChannel + k;
            for (std::size_t j = 0; j < emitted; ++j) out[j * channels] = kept[j];
        }
    }
    outputStart_ = static_cast<int>(v + emitted * o - half);
    return static_cast<int>(emitted);
}

// The folded filter G applied to the batch's input frames, P outputs per frame, added to the
// lanes' output streams; each step then emits its N/2 positions. A stream's position 0 is G's
// output at P x `first`, the earlier of the next input frame and the frame the next step's
// outputs begin in.
void clResampler::BatchFolded(const clAudioBuffer& taken, std::size_t steps) {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    const std::int64_t p = factor_;
    const std::size_t channels = static_cast<std::size_t>(channels_);
    const std::int64_t first = std::min(foldedRead_, foldedNext_ / p);
    const std::size_t inputs = ReadBatchInput(taken, steps);
    const std::size_t offset = static_cast<std::size_t>(p * (foldedRead_ - first));
    const std::size_t length = inputs * static_cast<std::size_t>(p) + foldedLength_ - 1;
    for (Lane& lane : lanes_) {
        const double* in = input_.data() + lane.firstChannel;
        splitConvolver_.Convolve(in, lane.width == 2 ? in + 1 : nullptr, channels, inputs, 0,
                                 foldedValid_ - offset, length,
                                 lane.carry.data() + offset * lane.width);
    }
    if (foldedRead_ == 0) UndoStartOfFoldedStream(inputs);
    foldedRead_ += static_cast<std::int64_t>(inputs);
    for (std::size_t i = 0; i < steps; ++i) {
        end_ = plan_[i].last;
        const std::size_t at = static_cast<std::size_t>(foldedNext_ - p * first);
        foldedNext_ += static_cast<std::int64_t>(half);
        // The stream has ended: nothing more to keep.
        if (Emit(FoldedStep(at), static_cast<int>(half))) return;
    }
    foldedValid_ = offset + length;
    ShiftFoldedStream(first, std::min(foldedRead_, foldedNext_ / p));
}

// A step's N/2 positions of the lanes' streams from position `at` on, interleaved like the output:
// a lane that holds every channel has its stream laid out so already.
const double* clResampler::FoldedStep(std::size_t at) {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    const std::size_t channels = static_cast<std::size_t>(channels_);
    if (lanes_.size() == 1) return lanes_[0].carry.data() + at * channels;
    for (const Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        const double* from = lane.carry.data() + at * width;
        double* out = scratch_.data() + lane.firstChannel;
        for (std::size_t j = 0; j < half; ++j) {
            for (std::size_t k = 0; k < width; ++k) out[j * channels + k] = from[j * width + k];
        }
    }
    return scratch_.data();
}

// The two-stage form interpolates only from the first input frame on, so the long filter never
// sees the short filter's response ahead of that frame: the C samples u(-C) .. u(-1) before it,
// C being the short filter's centre. G's output includes them; their share is taken out here,
// once, from the first positions of the stream.
void clResampler::UndoStartOfFoldedStream(std::size_t inputs) {
    const std::int64_t p = factor_;
    const std::int64_t centre = static_cast<std::int64_t>(shortFilter_.size() - 1) / 2;
    const std::int64_t taps = static_cast<std::int64_t>(longFilter_.size());
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::vector<double> before(static_cast<std::size_t>(centre));
    std::vector<double> share(static_cast<std::size_t>(taps - 1));
    for (Lane& lane : lanes_) {
        for (int k = 0; k < lane.width; ++k) {
            const std::size_t channel = static_cast<std::size_t>(lane.firstChannel + k);
            // before[c + t] = u(t) for t = -C .. -1: the input frames f with p f <= t + C.
            for (std::int64_t t = -centre; t < 0; ++t) {
                double sum = 0.0;
                for (std::int64_t f = 0;
                     p * f <= t + centre && f < static_cast<std::int64_t>(inputs); ++f) {
                    sum += input_[static_cast<std::size_t>(f) * channels + channel] *
                           shortFilter_[static_cast<std::size_t>(t - p * f + centre)];
                }
                before[static_cast<std::size_t>(t + centre)] = sum;
            }
            // Step output m sits at stream position m + C. Its share sums over t from
            // max(-C, m - taps + 1) up, added t by t across all m at once.
            std::fill(share.begin(), share.end(), 0.0);
            for (std::int64_t t = -centre; t < 0; ++t) {
                const std::size_t outputs = static_cast<std::size_t>(std::min(taps - 1, t + taps));
                vector_kernels::AddScaled(share.data(),
                                          longFilter_.data() + static_cast<std::size_t>(-t),
                                          before[static_cast<std::size_t>(t + centre)], outputs);
            }
            double* stream = lane.carry.data() + k;
            const std::size_t width = static_cast<std::size_t>(lane.width);
            for (std::size_t m = 0; m < share.size(); ++m)
                stream[(m + static_cast<std::size_t>(centre)) * width] -= share[m];
        }
    }
}

// Moves the streams on from position P x fromFrame to P x toFrame.
void clResampler::ShiftFoldedStream(std::int64_t fromFrame, std::int64_t toFrame) {
    const std::size_t positions = static_cast<std::size_t>(factor_ * (toFrame - fromFrame));
    for (Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        double* stream = lane.carry.data();
        std::copy(stream + positions * width, stream + foldedValid_ * width, stream);
    }
    foldedValid_ -= positions;
}

// Filters the batch's input, as if zero-stuffed by O, into the lanes' phase planes and decimates
// each step's N/2 positions to Fout straight from them. Position 0 of the planes is the batch's
// first input frame, at R1 offset z from the batch's first position.
void clResampler::BatchDown(std::size_t steps) {
    const std::int64_t half = design_.fftSize / 2;
    const std::int64_t before = design_.polyphase.taps + 1;
    const std::int64_t start = stuffStart_;
    const std::size_t inputs = AdvanceBatch(steps);
    const int next = 1 - block_;
    for (Lane& lane : lanes_) {
        // Short steps at the stream's end are filled up with zeros; the block's last frames are
        // the next block's history.
        for (int part = 0; part < lane.width; ++part) {
            double* block = lane.Block(block_, part);
            std::fill(block + inputHistory_ + staged_, block + inputHistory_ + inputs, 0.0);
            std::copy(block + inputs, block + inputs + inputHistory_, lane.Block(next, part));
        }
        splitConvolver_.ConvolvePhases(lane.Block(block_, 0), lane.Block(block_, 1),
                                       inputHistory_ + inputs, lane.width == 2, lane.work.data(),
                                       lane.plane);
    }
    block_ = next;
    staged_ = 0;
    CarryLookback(0, true);
    const std::int64_t ratio = design_.rate2 / design_.rate1;
    for (std::size_t i = 0; i < steps; ++i) {
        end_ = plan_[i].last;
        // Decimation position 0 of a step lies T2 + 1 positions before its first.
        const int produced = DecimateStep(static_cast<std::int64_t>(i) * half - before - start);
        decimationPosition_ += (design_.rate2 / outputRate_) * produced;
        if (Emit(scratch_.data(), produced)) return;  // the stream has ended: nothing more to keep
        // The decimation always reads past the step's positions, so it consumes all N/2.
        decimationPosition_ -= ratio * half;
    }
    CarryLookback(inputs, false);
}

int clResampler::DecimateStep(std::int64_t offset) {
    const std::int64_t half = design_.fftSize / 2;
    const std::int64_t ratio = design_.rate2 / design_.rate1;
    const std::int64_t first =
        decimationPosition_ / ratio + (decimationPosition_ % ratio != 0 ? 1 : 0);
    const int startPhase = decimationPhase_;
    int produced = 0;
    for (const Lane& lane : lanes_) {
        decimationPhase_ = startPhase;
        produced = DecimatePhases(lane.work.data() + inputHistory_,
                                  static_cast<std::ptrdiff_t>(lane.plane), lane.width, offset,
                                  first, half + 1, design_.polyphase, residues_, decimationPhase_,
                                  scratch_.data(), channels_, lane.firstChannel);
    }
    return produced;
}

// The results before a batch's first that the decimation reads are the batch before's last.
void clResampler::CarryLookback(std::size_t inputs, bool toPlanes) {
    const std::size_t planes = 2 * static_cast<std::size_t>(factor_);
    for (Lane& lane : lanes_) {
        for (std::size_t k = 0; k < planes; ++k) {
            double* results = lane.work.data() + k * lane.plane + inputHistory_ + inputs;
            double* kept = lane.carry.data() + k * lookback_;
            if (toPlanes) {
                std::copy(kept, kept + lookback_, results - lookback_);
            } else {
                std::copy(results - lookback_, results, kept);
            }
        }
    }
}

bool clResampler::Emit(const double* produced, int frames) {
    const double expected =
        static_cast<double>(outputRate_) * static_cast<double>(framesRead_) / inputRate_;
    const auto endFrames = [&](std::int64_t before) {
        return static_cast<std::int64_t>(std::floor(expected) + 2.0 -
                                         static_cast<double>(framesWritten_) -
                                         static_cast<double>(before));
    };
    if (!startup_) {
        if (end_ && expected + 2.0 <= static_cast<double>(framesWritten_ + frames)) {
            const std::int64_t k = std::max<std::int64_t>(endFrames(0), 0);
            Store(produced, 0, static_cast<int>(k), frames);
            framesWritten_ += k;
            return true;
        }
        Store(produced, 0, frames, frames);
        framesWritten_ += frames;
        return false;
    }
    if (frames < remainingDelay_) {
        remainingDelay_ -= frames;
        return false;
    }
    const int delay = static_cast<int>(remainingDelay_);
    if (end_ && expected + 2.0 <= static_cast<double>(framesWritten_ + frames - delay)) {
        const std::int64_t k = std::max<std::int64_t>(endFrames(delay), 0);
        Store(produced, delay, static_cast<int>(k), frames);
        framesWritten_ += k;
        return true;
    }
    Store(produced, delay, frames - delay, frames);
    framesWritten_ += frames - delay;
    if (!end_) startup_ = false;
    return false;
}

void clResampler::Store(const double* produced, int firstFrame, int frames, int producedFrames) {
    if (frames <= 0) return;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    const std::uint32_t valid = output_.Valid();
    // Grown only when short: shrinking it to fit would make the next call's sizing refill it.
    const std::uint32_t room = valid + static_cast<std::uint32_t>(producedFrames) * frameBytes;
    if (room > output_.Capacity() && !output_.Resize(room, ResizeOptions::Keep)) {
        failed_ = true;
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * channels_;
    const double* from = produced + static_cast<std::size_t>(firstFrame) * channels_;
    const clSampleAccessor writer(output_.Format(), output_.Data() + valid);
    if (writer.Kind() == SampleKind::Float64) {
        std::memcpy(output_.Data() + valid, from, count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i) writer.WriteNormalized(i, from[i]);
    }
    output_.SetValid(valid + static_cast<std::uint32_t>(frames) * frameBytes);
}

// Cuts the stream at floor(input frames x Fout / Fin) frames, counted from the bytes received.
void clResampler::TrimToExactLength(std::uint32_t callBytes) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bytesPerSample_) * channels_;
    std::uint64_t exact = static_cast<std::uint64_t>(outputRate_) * totalInputBytes_ / inputRate_;
    exact -= exact % frameBytes;
    if (totalOutputBytes_ <= exact) return;
    const std::uint64_t cut = std::min<std::uint64_t>(totalOutputBytes_ - exact, callBytes);
    output_.SetValid(callBytes - static_cast<std::uint32_t>(cut));
    totalOutputBytes_ -= cut;
}
