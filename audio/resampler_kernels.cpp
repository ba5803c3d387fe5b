/*
 * Computes polyphase outputs as sums of one phase's taps times successive frames, for one channel
 * or an adjacent pair. InterpolateBlock makes a given count of outputs, each channel in its own
 * plane; DecimateBlock runs until the read position reaches a limit and writes interleaved frames.
 * Both turn the run-time width into a template argument, walk the table's order and step entries
 * as a cycle, and leave in phase the entry at which the next call resumes. Neither hands back the
 * read position, so the caller has to work it out.
 */
#include "audio/resampler_kernels.h"

#include <cstddef>

#include "audio/vector_kernels.h"

namespace {

using Pair = vector_kernels::Double2;
using Quad = vector_kernels::Double4;

[[gnu::always_inline]] inline Pair LoadPair(const double* p) {
    return vector_kernels::LoadVector<Pair>(p);
}
[[gnu::always_inline]] inline Quad LoadQuad(const double* p) {
    return vector_kernels::Load(p);
}

// One output of a polyphase stage for `Width` channels: sum over the taps of one phase. Two
// channels whose frames lie next to each other (stride 2) take two taps per vector, with the
// coefficients read from the doubled table.
template <int Width>
[[gnu::always_inline]] inline void Dot(const PolyphaseTable& table, int phase,
                                       const double* samples, std::ptrdiff_t stride, double* out,
                                       std::ptrdiff_t outStride) {
    const int taps = table.taps;
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(phase) * taps;
    const double* coefficients = table.coefficients.data() + offset;
    if constexpr (Width == 2) {
        Pair sum = {0.0, 0.0};
        int t = 0;
        if (stride == 2) {
            // Each coefficient takes two places here, one per channel, so a phase starts at twice
            // its offset in the plain table.
            const double* doubled = table.doubled.data() + 2 * offset;
            // Several sums, so that consecutive products do not wait for each other.
            Quad wide0 = {0.0, 0.0, 0.0, 0.0}, wide1 = wide0, wide2 = wide0, wide3 = wide0;
            // With 15 taps, eight are summed here, four in the next loop, two in the step after it
            // and the last one in the single-tap loop.
            for (; t + 8 <= taps; t += 8) {
                wide0 += LoadQuad(doubled + 2 * t) * LoadQuad(samples + 2 * t);
                wide1 += LoadQuad(doubled + 2 * t + 4) * LoadQuad(samples + 2 * t + 4);
                wide2 += LoadQuad(doubled + 2 * t + 8) * LoadQuad(samples + 2 * t + 8);
                wide3 += LoadQuad(doubled + 2 * t + 12) * LoadQuad(samples + 2 * t + 12);
            }
            for (; t + 4 <= taps; t += 4) {
                wide0 += LoadQuad(doubled + 2 * t) * LoadQuad(samples + 2 * t);
                wide1 += LoadQuad(doubled + 2 * t + 4) * LoadQuad(samples + 2 * t + 4);
            }
            if (t + 2 <= taps) {
                wide2 += LoadQuad(doubled + 2 * t) * LoadQuad(samples + 2 * t);
                t += 2;
            }
            const Quad wide = (wide0 + wide1) + (wide2 + wide3);
            // The lanes alternate between the two channels, so 0 and 2 add up to the first
            // channel, 1 and 3 to the second.
            sum = Pair{wide[0] + wide[2], wide[1] + wide[3]};
        }
        // Takes the odd last tap, or all taps when the pair lies inside wider frames, where t is
        // still 0.
        for (; t < taps; ++t) sum += coefficients[t] * LoadPair(samples + t * stride);
        out[0] = sum[0];
        out[outStride] = sum[1];
    } else {
        double sum0 = 0.0, sum1 = 0.0;
        int t = 0;
        for (; t + 2 <= taps; t += 2) {
            sum0 += coefficients[t] * samples[t * stride];
            sum1 += coefficients[t + 1] * samples[(t + 1) * stride];
        }
        if (t < taps) sum0 += coefficients[t] * samples[t * stride];
        out[0] = sum0 + sum1;
    }
}

// Two outputs of two adjacent channels at once, each over the taps of its own phase: the two
// sums are independent, so their products overlap in the pipeline.
[[gnu::always_inline]] inline void DotTwice(const PolyphaseTable& table, int phase0,
                                            const double* samples0, int phase1,
                                            const double* samples1, double* out0, double* out1,
                                            std::ptrdiff_t channelStride) {
    // Both sample pointers must address frames of exactly two doubles, since no stride is applied.
    const int taps = table.taps;
    const double* c0 = table.doubled.data() + 2 * static_cast<std::ptrdiff_t>(phase0) * taps;
    const double* c1 = table.doubled.data() + 2 * static_cast<std::ptrdiff_t>(phase1) * taps;
    Quad a0 = {0.0, 0.0, 0.0, 0.0}, a1 = a0, b0 = a0, b1 = a0;
    int t = 0;
    for (; t + 4 <= taps; t += 4) {
        a0 += LoadQuad(c0 + 2 * t) * LoadQuad(samples0 + 2 * t);
        b0 += LoadQuad(c1 + 2 * t) * LoadQuad(samples1 + 2 * t);
        a1 += LoadQuad(c0 + 2 * t + 4) * LoadQuad(samples0 + 2 * t + 4);
        b1 += LoadQuad(c1 + 2 * t + 4) * LoadQuad(samples1 + 2 * t + 4);
    }
    if (t + 2 <= taps) {
        a0 += LoadQuad(c0 + 2 * t) * LoadQuad(samples0 + 2 * t);
        b0 += LoadQuad(c1 + 2 * t) * LoadQuad(samples1 + 2 * t);
        t += 2;
    }
    const Quad a = a0 + a1, b = b0 + b1;
    Pair first = {a[0] + a[2], a[1] + a[3]}, second = {b[0] + b[2], b[1] + b[3]};
    // An odd tap count leaves one tap; its coefficient serves both channels, so one of the two
    // copies is enough.
    if (t < taps) {
        first += c0[2 * t] * LoadPair(samples0 + 2 * t);
        second += c1[2 * t] * LoadPair(samples1 + 2 * t);
    }
    out0[0] = first[0];
    out0[channelStride] = first[1];
    out1[0] = second[0];
    out1[channelStride] = second[1];
}

template <int Width>
[[gnu::always_inline]] inline void Interpolate(const double* history, int channels,
                                               std::int64_t first, const PolyphaseTable& table,
                                               int& phase, double* work, std::ptrdiff_t plane,
                                               int count) {
    const int cycle = static_cast<int>(table.order.size());
    std::int64_t q = first;
    int s = phase;
    int p = 0;
    // The paired path needs frames of just these two channels; a pair within a six-channel stream
    // goes through the loop below.
    if (Width == 2 && channels == 2) {
        for (; p + 2 <= count; p += 2) {
            // The successor wraps at the end of the cycle: with 3 entries and s = 2, this pair
            // uses entries 2 and 0, and the next starts at 1.
            const int s1 = s + 1 == cycle ? 0 : s + 1;
            // Here the position and the steps count doubles, not frames, so the table's steps must
            // already include the channel count.
            const std::int64_t q1 = q + table.step[s];
            DotTwice(table, table.order[s], history + q, table.order[s1], history + q1, work + p,
                     work + p + 1, plane);
            q = q1 + table.step[s1];
            s = s1 + 1 == cycle ? 0 : s1 + 1;
        }
    }
    // Also makes the last output of an odd count.
    for (; p < count; ++p) {
        Dot<Width>(table, table.order[s], history + q, channels, work + p, plane);
        q += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
}

template <int Width>
[[gnu::always_inline]] inline int Decimate(const double* carry, std::int64_t first,
                                           std::int64_t limit, const PolyphaseTable& table,
                                           int& phase, double* output, int channels) {
    const int cycle = static_cast<int>(table.order.size());
    int s = phase;
    int p = 0;
    std::int64_t b = first;
    if constexpr (Width == 2) {
        for (;; p += 2) {
            const int s1 = s + 1 == cycle ? 0 : s + 1;
            // Unlike in Interpolate, positions and steps count frames, and the width is multiplied
            // in at each read.
            const std::int64_t b1 = b + table.step[s];
            // Testing the later position covers both, as long as steps do not go backwards.
            // Leaving here changes neither b nor s, so the loop below still takes a single
            // remaining output. From 0 with steps of 3 and limit 7, positions 0 and 3 go as a
            // pair, 6 goes alone, and 3 is returned.
            if (b1 >= limit) break;
            DotTwice(table, table.order[s], carry + b * 2, table.order[s1], carry + b1 * 2,
                     output + static_cast<std::ptrdiff_t>(p) * channels,
                     output + static_cast<std::ptrdiff_t>(p + 1) * channels, 1);
            b = b1 + table.step[s1];
            s = s1 + 1 == cycle ? 0 : s1 + 1;
        }
    }
    // The limit bounds only the first frame of each sum: the carry must be readable for taps - 1
    // frames past the last position below it.
    for (; b < limit; ++p) {
        Dot<Width>(table, table.order[s], carry + b * Width, Width,
                   output + static_cast<std::ptrdiff_t>(p) * channels, 1);
        b += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
    return p;
}

}  // namespace

MP3_VECTOR_CLONES
void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* work, std::ptrdiff_t plane,
                      int count) {
    // There is no channel argument, so history or first must already point at the lane's first
    // channel.
    if (width == 2) {
        Interpolate<2>(history, channels, first, table, phase, work, plane, count);
    } else {
        Interpolate<1>(history, channels, first, table, phase, work, plane, count);
    }
}

MP3_VECTOR_CLONES
int DecimateBlock(const double* carry, int width, std::int64_t first, std::int64_t limit,
                  const PolyphaseTable& table, int& phase, double* output, int channels,
                  int firstChannel) {
    // Shifting the output by firstChannel lets each lane fill its own channels of the shared
    // frames and leave the others untouched.
    if (width == 2)
        return Decimate<2>(carry, first, limit, table, phase, output + firstChannel, channels);
    return Decimate<1>(carry, first, limit, table, phase, output + firstChannel, channels);
}
