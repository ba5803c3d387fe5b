/*
 * Runs the rate converter over a stream: queued bytes are cut into steps of exactly the size the
 * next filter block needs, and leftovers wait for the next call. Each step turns samples into
 * doubles, passes every lane through StepUp or StepDown, and gathers the results in scratch_, from
 * which Emit drops the filter delay and Store appends to output_. Positions, phases and overlaps
 * persist between steps, so Setup must have succeeded and calls must follow stream order. The
 * final call adds silence to drain the filters and then trims the length.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/resampler.h"
#include "audio/resampler_kernels.h"
#include "audio/sample_accessor.h"

namespace {

// Frames of silence the final call appends to push the filter tails out.
constexpr std::uint32_t kFlushFrames = 16384;

}  // namespace

bool clResampler::Process(clAudioBuffer& source, bool final) {
    // Counted before any silence is queued, because the exact final length is worked out from the
    // real input alone.
    totalInputBytes_ += source.Valid();
    if (source.Format().Record().nSamplesPerSec == static_cast<std::uint32_t>(targetRate_)) {
        output_.Borrow(source);
        return true;
    }
    if (!ready_) return false;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    clWaveFormat format = source.Format();
    format.SetRate(static_cast<std::uint32_t>(outputRate_));
    // Room for this call's frames plus the flush, doubled below. At 48000 to 44100 Hz, 4800 stereo
    // 16-bit frames give 21184 * 44100 / 48000 = 19462 frames, hence 155696 bytes.
    const std::int64_t estimate =
        (static_cast<std::int64_t>(source.Valid() / frameBytes) + kFlushFrames) * outputRate_ /
        inputRate_;
    const std::uint64_t outputBytes =
        static_cast<std::uint64_t>(channels_) * 2 * estimate * bytesPerSample_;
    // Buffer sizes are 32-bit; a larger product would be cut short by the cast, so the call fails
    // before anything is queued.
    if (outputBytes > UINT32_MAX) return false;
    output_.Format() = format;
    if (!output_.Resize(static_cast<std::uint32_t>(outputBytes), false, false)) return false;

    queue_.Append(source, true);
    if (final) {
        clAudioBuffer silence;
        silence.Format() = source.Format();
        if (!silence.Resize(kFlushFrames * frameBytes, true, false)) return false;
        silence.SetValid(kFlushFrames * frameBytes);
        queue_.Append(silence);
    }
    for (;;) {
        const std::uint64_t neededFrames = FramesNeeded();
        std::uint64_t takeBytes = neededFrames * frameBytes;
        // Too little for a full step: an ordinary call leaves it queued, while the final call
        // takes the whole frames there are and lets ReadStepInput pad them.
        if (takeBytes > queue_.Available()) {
            if (!final) break;
            takeBytes = queue_.Available() / frameBytes * frameBytes;
        }
        // Ends the final call once the queue is drained; otherwise it would go on running steps of
        // pure padding.
        if (takeBytes == 0) break;
        clAudioBuffer& taken = queue_.Take(static_cast<std::uint32_t>(takeBytes));
        const bool last = final && queue_.Available() == 0;
        if (!RunStep(taken, static_cast<std::uint32_t>(neededFrames), last)) return false;
    }
    queue_.Compact(0);
    // The total must include this call before the trim compares it with the exact length.
    totalOutputBytes_ += output_.Valid();
    if (final) TrimToExactLength(output_.Valid());
    return true;
}

// Down: counts the positions stuffStart_ + j O below N/2, so with half 8, O 3 and start 1 they are
// 1, 4 and 7, three frames. Up: the input time covered by N/2 outputs plus the filter's reach,
// less what the history holds. At 44100 to 48000 Hz with half 1024, O 2, 32 taps and 33 frames
// held, that is 471 + 1 + 32 - 33 = 471.
std::uint32_t clResampler::FramesNeeded() const {
    const int half = design_.fftSize / 2;
    const int o = design_.oversampling;
    if (!design_.up) return static_cast<std::uint32_t>((half - stuffStart_ - 1) / o + 1);
    const double span =
        std::ceil(static_cast<double>(half) * inputRate_ / (static_cast<double>(o) * outputRate_));
    const double frames = span + 1.0 + design_.polyphase.taps - static_cast<double>(historyFrames_);
    return frames > 0 ? static_cast<std::uint32_t>(frames) : 0;
}

bool clResampler::RunStep(const clAudioBuffer& taken, std::uint32_t neededFrames, bool last) {
    const std::uint32_t frames =
        taken.Valid() / static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    // Up-sampling appends behind the frames still held; down-sampling has its past in the lanes'
    // carry and overwrites input_.
    double* area = design_.up ? history_.data() + historyFrames_ * channels_ : input_.data();
    ReadStepInput(taken, neededFrames, area);
    // The history grows by the padded count, whereas framesRead_ takes only frames that came from
    // the queue, since Emit derives the expected length from it.
    if (design_.up) historyFrames_ += neededFrames;
    framesRead_ += frames;
    // Must be set before the step, as Emit reads it there.
    end_ = last;
    if (design_.up) {
        StepUp();
    } else {
        StepDown();
    }
    return !failed_;
}

void clResampler::ReadStepInput(const clAudioBuffer& taken, std::uint32_t neededFrames,
                                double* area) {
    const std::size_t samples = taken.Valid() / static_cast<std::size_t>(bytesPerSample_);
    const std::size_t wanted = static_cast<std::size_t>(neededFrames) * channels_;
    const std::size_t count = std::min(samples, wanted);
    const clSampleAccessor reader(taken.Format(), const_cast<std::uint8_t*>(taken.Data()));
    if (reader.Kind() == SampleKind::Float64) {
        std::memcpy(area, taken.Data(), count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i) area[i] = reader.ReadNormalized(i);
    }
    // A short last step still has to fill its block; old samples left here would be filtered as
    // input.
    std::fill(area + count, area + wanted, 0.0);
}

// Interpolates N/2 samples at O x Fout, filters them and keeps every O-th; the second half of
// each block waits in the overlap for the next step.
void clResampler::StepUp() {
    const int half = design_.fftSize / 2;
    const int o = design_.oversampling;
    const std::int64_t phases = design_.rate1 / inputRate_;
    // Rounds readPosition_ / phases up to a whole frame: with 160 phases, position 160 gives frame
    // 1 and 161 gives frame 2.
    const std::int64_t startFrame =
        ((readPosition_ - 1) * inputRate_ + design_.rate1) / design_.rate1;
    const int startPhase = phase_;
    const int startOutput = outputStart_;
    int produced = 0;
    // Interpolation and output both advance the shared phase and offset, so each lane restarts
    // from the saved values and the last one leaves them ready for the next step. The output count
    // depends only on the block size, O and the offset, so it is the same for the lanes.
    for (Lane& lane : lanes_) {
        phase_ = startPhase;
        outputStart_ = startOutput;
        InterpolateLane(lane, startFrame);
        produced = EmitLaneUp(lane);
    }
    readPosition_ += (inputRate_ / design_.g) * half / o;
    if (Emit(produced)) return;  // the stream has ended: nothing more to keep
    // Whole frames before the read position are dropped. The minus one keeps the position at 1 or
    // more: with 160 phases, 320 drops one frame and becomes 160, not 0.
    const std::int64_t consumed = (readPosition_ - 1) / phases;
    std::copy(history_.begin() + consumed * channels_,
              history_.begin() + historyFrames_ * channels_, history_.begin());
    historyFrames_ -= consumed;
    readPosition_ -= phases * consumed;
}

void clResampler::InterpolateLane(Lane& lane, std::int64_t startFrame) {
    const int size = design_.fftSize;
    InterpolateBlock(history_.data(), channels_, lane.width,
                     startFrame * channels_ + lane.firstChannel, design_.polyphase, phase_,
                     lane.work.data(), lane.plane, size / 2);
    if (!split_) {
        Convolve(lane);
        return;
    }
    double* first = lane.work.data();
    double* second = lane.width == 2 ? first + lane.plane : nullptr;
    // Only every O-th output is computed, and it replaces the interpolated samples in the same
    // planes; EmitLaneUp therefore reads them with stride 1.
    splitConvolver_.ConvolveKept(first, second, static_cast<std::size_t>(size / 2),
                                 static_cast<std::size_t>(outputStart_), first, second);
}

// The pair transform takes the zero padding for granted; the single one needs it written.
void clResampler::Convolve(Lane& lane) {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    double* first = lane.work.data();
    if (lane.width == 2) {
        convolver_.ConvolvePair(first, first + lane.plane);
    } else {
        // The upper half still has the previous block's values.
        std::fill(first + size / 2, first + size, 0.0);
        convolver_.ConvolveSingle(first);
    }
}

// The split engine leaves the block interleaved by the lane width, as the decimation reads it.
void clResampler::ConvolveStuffed(Lane& lane, std::size_t startStuff, std::size_t inputs) {
    const double* first = input_.data() + lane.firstChannel;
    splitConvolver_.Convolve(first, lane.width == 2 ? first + 1 : nullptr,
                             static_cast<std::size_t>(channels_), inputs, startStuff,
                             lane.work.data());
}

// carry (+)= one half of the lane's block, from sample `from` on.
void clResampler::MergeIntoCarry(Lane& lane, std::size_t from, double* carry, bool add) {
    const std::size_t half = static_cast<std::size_t>(design_.fftSize) / 2;
    if (!split_) {
        InterleaveLane(lane.work.data() + from, lane.plane, lane.width, half, carry, add);
        return;
    }
    const std::size_t width = static_cast<std::size_t>(lane.width);
    // The split block is interleaved, so the sample offset is scaled by the lane width, unlike the
    // separate planes above.
    const double* block = lane.work.data() + from * width;
    if (add) {
        for (std::size_t i = 0; i < half * width; ++i) carry[i] += block[i];
    } else {
        std::copy(block, block + half * width, carry);
    }
}

// Adds the saved overlap to the kept samples of the first half and saves those of the second. With
// half 8, O 3 and v 1, samples 1, 4 and 7 are emitted, 10 and 13 are saved, and the next offset is
// 1 + 9 - 8 = 2, which is where 10 falls in the next block. The overlap must be read before it is
// overwritten.
int clResampler::EmitLaneUp(Lane& lane) {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const std::size_t half = size / 2;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    const std::size_t width = static_cast<std::size_t>(lane.width);
    const std::size_t v = static_cast<std::size_t>(outputStart_);
    const std::size_t emitted = (half - v + o - 1) / o;  // kept samples in the first half
    const std::size_t kept = (size - v + o - 1) / o;
    // Kept sample j sits at v + j O of the block, or at j after the split engine.
    const std::size_t offset = split_ ? 0 : v;
    const std::size_t stride = split_ ? 1 : o;
    double* out = scratch_.data() + lane.firstChannel;
    for (std::size_t k = 0; k < width; ++k) {
        const double* work = lane.work.data() + k * lane.plane + offset;
        double* overlap = lane.carry.data() + k;
        for (std::size_t j = 0; j < emitted; ++j)
            out[j * channels_ + k] = work[j * stride] + overlap[j * width];
        for (std::size_t j = emitted; j < kept; ++j)
            overlap[(j - emitted) * width] = work[j * stride];
    }
    outputStart_ = static_cast<int>(v + emitted * o - half);
    return static_cast<int>(emitted);
}

// Zero-stuffs N/2 samples at O x Fin, filters them, overlap-adds into the decimation input and
// decimates to Fout.
void clResampler::StepDown() {
    const std::size_t size = static_cast<std::size_t>(design_.fftSize);
    const std::size_t half = size / 2;
    const std::size_t o = static_cast<std::size_t>(design_.oversampling);
    const std::int64_t ratio = design_.rate2 / design_.rate1;
    const std::size_t startStuff = static_cast<std::size_t>(stuffStart_);
    const int startPhase = decimationPhase_;
    const std::size_t taps = static_cast<std::size_t>(design_.polyphase.taps);
    int produced = 0;
    for (Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        const std::size_t inputs = (half - startStuff - 1) / o + 1;
        // Where the stuffing pattern resumes: with half 8, O 3 and start 1, three inputs end at 7
        // and the next falls on 10, position 2 of the next block. It is derived from the saved
        // start, so repeating it per lane does no harm.
        stuffStart_ = static_cast<int>(startStuff + inputs * o - half);
        if (split_) {
            ConvolveStuffed(lane, startStuff, inputs);
        } else {
            for (std::size_t k = 0; k < width; ++k) {
                double* work = lane.work.data() + k * lane.plane;
                std::fill(work, work + half, 0.0);
                const double* in = input_.data() + lane.firstChannel + k;
                for (std::size_t j = 0; j < inputs; ++j)
                    work[startStuff + j * o] = in[j * channels_];
            }
            Convolve(lane);
        }
        // The first taps + 1 frames of the carry are the short filter's past. Behind them waits
        // the second half of the previous block, which this addition completes.
        MergeIntoCarry(lane, 0, lane.carry.data() + (taps + 1) * width, true);
        decimationPhase_ = startPhase;
        // The position counts in the finer rate2 unit and is rounded up to a frame: with a ratio
        // of 160, 320 gives frame 2 and 321 gives frame 3.
        const std::int64_t first =
            decimationPosition_ / ratio + (decimationPosition_ % ratio != 0 ? 1 : 0);
        // The carry has taps + 1 + half frames, so even the last position allowed, half, has taps
        // + 1 frames from there to the end.
        produced = DecimateBlock(lane.carry.data(), lane.width, first,
                                 static_cast<std::int64_t>(half) + 1, design_.polyphase,
                                 decimationPhase_, scratch_.data(), channels_, lane.firstChannel);
    }
    decimationPosition_ += (design_.rate2 / outputRate_) * produced;
    if (Emit(produced)) return;  // the stream has ended: nothing more to keep
    // Decimation stops when the next position lies past frame half, so the quotient is at least
    // half and the clamp settles it there. What is kept is then the last taps + 1 frames, and the
    // new overlap can go directly behind them. Any distance beyond half stays in
    // decimationPosition_.
    const std::int64_t consumed =
        std::min<std::int64_t>((decimationPosition_ - 1) / ratio, static_cast<std::int64_t>(half));
    for (Lane& lane : lanes_) {
        const std::size_t width = static_cast<std::size_t>(lane.width);
        const std::size_t kept = (half - static_cast<std::size_t>(consumed) + taps + 1) * width;
        const auto from = lane.carry.begin() +
                          static_cast<std::ptrdiff_t>(static_cast<std::size_t>(consumed) * width);
        std::copy(from, from + static_cast<std::ptrdiff_t>(kept), lane.carry.begin());
        MergeIntoCarry(lane, half, lane.carry.data() + (taps + 1) * width, false);
    }
    decimationPosition_ -= ratio * consumed;
}

// Passes a step's frames on to Store and returns true once the stream has reached its expected
// length, after which the steps stop updating their state.
bool clResampler::Emit(int frames) {
    const double expected =
        static_cast<double>(outputRate_) * static_cast<double>(framesRead_) / inputRate_;
    const auto endFrames = [&](std::int64_t before) {
        return static_cast<std::int64_t>(std::floor(expected) + 2.0 -
                                         static_cast<double>(framesWritten_) -
                                         static_cast<double>(before));
    };
    if (!startup_) {
        // At the end, output stops two frames past the whole expected count. With 100.5 expected,
        // 90 written and 20 made, 102.5 <= 110 holds and 12 frames are stored.
        if (end_ && expected + 2.0 <= static_cast<double>(framesWritten_ + frames)) {
            const std::int64_t k = std::max<std::int64_t>(endFrames(0), 0);
            Store(0, static_cast<int>(k), frames);
            framesWritten_ += k;
            return true;
        }
        Store(0, frames, frames);
        framesWritten_ += frames;
        return false;
    }
    // The filters' delay may span several steps: with 300 frames to drop and 128 per step, two
    // steps vanish, leaving 44, and the third stores its last 84.
    if (frames < remainingDelay_) {
        remainingDelay_ -= frames;
        return false;
    }
    const int delay = static_cast<int>(remainingDelay_);
    if (end_ && expected + 2.0 <= static_cast<double>(framesWritten_ + frames - delay)) {
        const std::int64_t k = std::max<std::int64_t>(endFrames(delay), 0);
        Store(delay, static_cast<int>(k), frames);
        framesWritten_ += k;
        return true;
    }
    Store(delay, frames - delay, frames);
    framesWritten_ += frames - delay;
    // remainingDelay_ keeps its value, so clearing this flag is what stops later steps from
    // dropping those frames again.
    if (!end_) startup_ = false;
    return false;
}

void clResampler::Store(int firstFrame, int frames, int producedFrames) {
    // Reached with zero when a step ends exactly with the delay, or when the expected length was
    // already written.
    if (frames <= 0) return;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    const std::uint32_t valid = output_.Valid();
    // Grown only when short: shrinking it to fit would make the next call's sizing refill it.
    const std::uint32_t room = valid + static_cast<std::uint32_t>(producedFrames) * frameBytes;
    // Store returns nothing, so failure travels through failed_, which RunStep checks after the
    // step.
    if (room > output_.Capacity() && !output_.Resize(room, false, true)) {
        failed_ = true;
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * channels_;
    const double* from = scratch_.data() + static_cast<std::size_t>(firstFrame) * channels_;
    // Created after the resize so that it points into the buffer as it is now, just behind the
    // valid bytes.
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
    // At 44100 to 48000 Hz, 1000 stereo 16-bit frames are 4000 bytes and scale to 4353; dropping
    // the odd byte leaves 4352, or 1088 frames.
    std::uint64_t exact = static_cast<std::uint64_t>(outputRate_) * totalInputBytes_ / inputRate_;
    exact -= exact % frameBytes;
    if (totalOutputBytes_ <= exact) return;
    // Bytes from earlier calls are already with the caller, so no more than this call's share can
    // be cut.
    const std::uint64_t cut = std::min<std::uint64_t>(totalOutputBytes_ - exact, callBytes);
    output_.SetValid(callBytes - static_cast<std::uint32_t>(cut));
    totalOutputBytes_ -= cut;
}
