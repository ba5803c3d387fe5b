#include "audio/resampler_kernels.h"

#include <cstddef>

// The vectors never cross a call boundary that is not inlined, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Same run-time choice as the FFT: an AVX2/FMA clone where the CPU has it.
#define MP3_RESAMPLER_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using QuadLanes = long long __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Pair LoadPair(const double* p) {
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline Quad LoadQuad(const double* p) {
    Quad v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// One output of a polyphase stage for `Width` channels: sum over the taps of one phase. Two
// channels whose frames lie next to each other (stride 2) take two taps per vector.
template <int Width>
[[gnu::always_inline]] inline void Dot(const double* coefficients, int taps, const double* samples,
                                       std::ptrdiff_t stride, double* out) {
    if constexpr (Width == 2) {
        Pair sum = {0.0, 0.0};
        int t = 0;
        if (stride == 2) {
            Quad wide = {0.0, 0.0, 0.0, 0.0};
            for (; t + 2 <= taps; t += 2) {
                const Quad pairCoefficients = {coefficients[t], coefficients[t], coefficients[t + 1], coefficients[t + 1]};
                wide += pairCoefficients * LoadQuad(samples + 2 * t);
            }
            sum = Pair{wide[0] + wide[2], wide[1] + wide[3]};
        }
        for (; t < taps; ++t) sum += coefficients[t] * LoadPair(samples + t * stride);
        out[0] = sum[0];
        out[1] = sum[1];
    } else {
        double sum = 0.0;
        for (int t = 0; t < taps; ++t) sum += coefficients[t] * samples[t * stride];
        out[0] = sum;
    }
}

template <int Width>
[[gnu::always_inline]] inline void Interpolate(const double* history, int channels, std::int64_t first,
                                               const PolyphaseTable& table, int& phase, double* work, int count) {
    const int cycle = static_cast<int>(table.order.size());
    const double* coefficients = table.coefficients.data();
    std::int64_t q = first;
    int s = phase;
    for (int p = 0; p < count; ++p) {
        Dot<Width>(coefficients + static_cast<std::ptrdiff_t>(table.order[s]) * table.taps, table.taps, history + q,
                   channels, work + static_cast<std::ptrdiff_t>(p) * Width);
        q += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
}

template <int Width>
[[gnu::always_inline]] inline int Decimate(const double* carry, std::int64_t first, std::int64_t limit,
                                           const PolyphaseTable& table, int& phase, double* output, int channels) {
    const int cycle = static_cast<int>(table.order.size());
    const double* coefficients = table.coefficients.data();
    int s = phase;
    int p = 0;
    for (std::int64_t b = first; b < limit; ++p) {
        Dot<Width>(coefficients + static_cast<std::ptrdiff_t>(table.order[s]) * table.taps, table.taps,
                   carry + b * Width, Width, output + static_cast<std::ptrdiff_t>(p) * channels);
        b += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
    return p;
}

}  // namespace

MP3_RESAMPLER_CLONES
void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* work, int count) {
    if (width == 2) {
        Interpolate<2>(history, channels, first, table, phase, work, count);
    } else {
        Interpolate<1>(history, channels, first, table, phase, work, count);
    }
}

MP3_RESAMPLER_CLONES
int DecimateBlock(const double* carry, int width, std::int64_t first, std::int64_t limit,
                  const PolyphaseTable& table, int& phase, double* output, int channels, int firstChannel) {
    if (width == 2) return Decimate<2>(carry, first, limit, table, phase, output + firstChannel, channels);
    return Decimate<1>(carry, first, limit, table, phase, output + firstChannel, channels);
}
