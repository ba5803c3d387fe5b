/*
 * Runs one call's input through the converter and leaves the result in output_. Process sizes the
 * output and hands the source to the Stream overload of the engine held; Stream asks PlanBatch for
 * a run of steps, has the engine process it, and repeats until the plan comes back empty or the
 * emitter fails. Input too short for a whole batch waits for the next call, in queue_ or staged in
 * the down engine. The final call adds flushFrames_ of silence to push out the filters' delay, and
 * the byte totals kept across calls then decide where the stream is cut.
 */
#include <algorithm>
#include <cstring>

#include "audio/resample/resampler.h"

bool clResampler::Process(clAudioBuffer& source, bool final) {
    // Counted before any silence is added, so the final length follows from real input alone.
    totalInputBytes_ += source.Valid();
    // Input already at the target rate is passed on by borrowing: no engine runs and
    // totalOutputBytes_ stays as it is.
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
    // Twice the estimate, as output held back by earlier calls can come out in this one. The sum
    // is 64-bit so that the check below sees a size Resize's 32-bit argument could not hold.
    const std::uint64_t outputBytes =
        static_cast<std::uint64_t>(channels_) * 2 * estimate * bytesPerSample_;
    if (outputBytes > UINT32_MAX) return false;
    output_.Format() = format;
    if (!output_.Resize(static_cast<std::uint32_t>(outputBytes), ResizeOptions::None)) return false;

    const bool ok =
        std::visit([&](auto& engine) { return Stream(engine, source, final); }, engine_);
    if (!ok) return false;
    totalOutputBytes_ += output_.Valid();
    // Needs this call's bytes already in totalOutputBytes_.
    if (final) TrimToExactLength(output_.Valid());
    return true;
}

// Set up, the converter always holds an engine.
bool clResampler::Stream(std::monostate&, clAudioBuffer&, bool) {
    return false;
}

template <typename Engine>
bool clResampler::Stream(Engine& engine, clAudioBuffer& source, bool final) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    queue_.Append(source, true);
    bool ok = true;
    if (final) {
        clAudioBuffer silence;
        silence.Format() = source.Format();
        // If this allocation fails, the loop is skipped but the queue is still compacted below.
        ok = silence.Resize(flushFrames_ * frameBytes, ResizeOptions::Clear);
        silence.SetValid(ok ? flushFrames_ * frameBytes : 0);
        queue_.Append(silence);
    }
    const Emission emit{emitter_, output_};
    while (ok) {
        const std::size_t steps = PlanBatch(engine, queue_.Available(), final);
        if (steps == 0) break;
        std::uint64_t frames = 0;
        // Adds the frames taken, not needed: a short last step must not ask the queue for more
        // than it has.
        for (std::size_t i = 0; i < steps; ++i) frames += plan_[i].taken;
        clAudioBuffer& taken = queue_.Take(static_cast<std::uint32_t>(frames * frameBytes));
        CountTaken(steps);
        engine.Batch(*design_, taken, plan_, steps, emit);
        ok = !emitter_.Failed();
    }
    // Owned before returning, after a failure too: the source's bytes are the caller's.
    queue_.Compact(0);
    return ok;
}

// The queue still borrows the source while it is empty, and holds no more than a frame's
// fraction between calls: whole frames are staged as they come.
bool clResampler::Stream(clDownEngine& engine, clAudioBuffer& source, bool final) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bytesPerSample_ * channels_);
    const Emission emit{emitter_, output_};
    queue_.Append(source, true);
    std::size_t silence = final ? flushFrames_ : 0;
    while (!emitter_.Failed()) {
        // Staged frames carry over between calls, so only the rest of a full batch is fetched.
        const std::size_t room = engine.BatchFrames(engine.BatchSteps()) - engine.Staged();
        const std::size_t queued = std::min<std::size_t>(room, queue_.Available() / frameBytes);
        engine.StageFrames(queue_.Take(static_cast<std::uint32_t>(queued * frameBytes)), queued);
        // Silence gets room only once the queue has run out of whole frames, so it always follows
        // the real input. With room for 1000, 700 queued and 500 of silence, 300 go in now and 200
        // in the next round.
        const std::size_t quiet = std::min(room - queued, silence);
        engine.StageSilence(quiet);
        silence -= quiet;
        const bool more = queue_.Available() >= frameBytes || silence > 0;
        const std::size_t steps =
            PlanBatch(engine, std::uint64_t{engine.Staged()} * frameBytes, final && !more);
        if (steps == 0) break;
        CountTaken(steps);
        engine.Batch(*design_, plan_, steps, emit);
    }
    queue_.Compact(0);
    return !emitter_.Failed();
}

// Batches always hold the same steps whatever the blocking: every batch of a non-final call is
// whole, and only the stream's end cuts one short.
std::size_t clResampler::PlanBatch(const clStepEngine& engine, std::uint64_t available,
                                   bool final) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bytesPerSample_) * channels_;
    // Planning moves a copy; the engine's own cursor stays put, so a plan given up below leaves no
    // trace.
    StepCursor cursor = engine.Cursor();
    std::size_t steps = 0;
    while (steps < plan_.size()) {
        const std::uint32_t needed = engine.Rule().FramesNeeded(cursor);
        std::uint64_t take = needed * frameBytes;
        if (take > available) {
            // Drops the steps planned so far too: with three steps of 100 frames and 250
            // available, a non-final call takes nothing, while a final one takes 100, 100 and 50
            // and marks the third as last.
            if (!final) return 0;
            take = available / frameBytes * frameBytes;
        }
        if (take == 0) break;
        available -= take;
        StepPlan& step = plan_[steps++];
        step = StepPlan{needed, static_cast<std::uint32_t>(take / frameBytes),
                        final && available == 0};
        if (step.last || step.taken < step.needed) break;
        engine.Rule().Advance(cursor, needed);
    }
    return steps;
}

void clResampler::CountTaken(std::size_t steps) {
    // Counts frames taken, leaving out the zeros that pad a short step.
    for (std::size_t i = 0; i < steps; ++i) emitter_.CountRead(plan_[i].taken);
}

// Cuts the stream at floor(input frames x Fout / Fin) frames, counted from the bytes received.
void clResampler::TrimToExactLength(std::uint32_t callBytes) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bytesPerSample_) * channels_;
    // Bytes can be scaled directly because input and output frames have the same size. From 44100
    // to 48000, 1000 frames of 4 bytes give 4000 * 48000 / 44100 = 4353 bytes, cut to 4352, which
    // is 1088 frames.
    std::uint64_t exact = static_cast<std::uint64_t>(outputRate_) * totalInputBytes_ / inputRate_;
    exact -= exact % frameBytes;
    if (totalOutputBytes_ <= exact) return;
    // Only this call's bytes can still be taken back; earlier output has already been handed over.
    const std::uint64_t cut = std::min<std::uint64_t>(totalOutputBytes_ - exact, callBytes);
    output_.SetValid(callBytes - static_cast<std::uint32_t>(cut));
    totalOutputBytes_ -= cut;
}
