#include "audio/resample/resampler_kernels.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "audio/resample/vector_kernels.h"

namespace {

using Pair = vector_kernels::Double2;
using Quad = vector_kernels::Double4;
using QuadLanes = vector_kernels::Lanes4;

[[gnu::always_inline]] inline Pair LoadPair(const double* p) {
    return vector_kernels::LoadVector<Pair>(p);
}
[[gnu::always_inline]] inline Quad LoadQuad(const double* p) {
    return vector_kernels::Load(p);
}
[[gnu::always_inline]] inline void StoreQuad(double* p, Quad v) {
    vector_kernels::Store(p, v);
}
[[gnu::always_inline]] inline void StorePair(double* p, Pair v) {
    std::memcpy(p, &v, sizeof v);
}
// {a0 + a1, b0 + b1, a2 + a3, b2 + b3}
[[gnu::always_inline]] inline Quad PairSums(Quad a, Quad b) {
    return __builtin_shuffle(a, b, QuadLanes{0, 4, 2, 6}) +
           __builtin_shuffle(a, b, QuadLanes{1, 5, 3, 7});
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
            const double* doubled = table.doubled.data() + 2 * offset;
            // Several sums, so that consecutive products do not wait for each other.
            Quad wide0 = {0.0, 0.0, 0.0, 0.0}, wide1 = wide0, wide2 = wide0, wide3 = wide0;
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
            sum = Pair{wide[0] + wide[2], wide[1] + wide[3]};
        }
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
    if (t < taps) {
        first += c0[2 * t] * LoadPair(samples0 + 2 * t);
        second += c1[2 * t] * LoadPair(samples1 + 2 * t);
    }
    out0[0] = first[0];
    out0[channelStride] = first[1];
    out1[0] = second[0];
    out1[channelStride] = second[1];
}

// Outputs go round the O streams: position n to stream n mod O at index n / O.
struct StreamCursor {
    double* const* streams;
    std::size_t factor, stream, index;

    [[gnu::always_inline]] double* Next() {
        double* at = streams[stream] + index;
        if (++stream == factor) {
            stream = 0;
            ++index;
        }
        return at;
    }
    // The place of the output `ahead` after the next one.
    [[gnu::always_inline]] double* At(std::size_t ahead) const {
        const std::size_t n = stream + ahead;
        return streams[n % factor] + index + n / factor;
    }
    void Skip(std::size_t outputs) {
        const std::size_t n = stream + outputs;
        stream = n % factor;
        index += n / factor;
    }
};

// Where each of `count` outputs from entry s of the tables starts, counted from the first one's
// start, into at[0 ..]; returns the advance over all of them.
int WalkSteps(const PolyphaseTable& table, int s, int count, int* at) {
    const int cycle = static_cast<int>(table.order.size());
    int advance = 0;
    for (int k = 0; k < count; ++k) {
        at[k] = advance;
        advance += table.step[static_cast<std::size_t>(s)];
        if (++s == cycle) s = 0;
    }
    return advance;
}

// The spacing at which every order of the table recurs within its cycle (order i is
// P - (u i mod P): order[t] = order[0] means u t is a multiple of P), or 0 when it does not recur.
int OrderSpacing(const PolyphaseTable& table) {
    const int cycle = static_cast<int>(table.order.size());
    int spacing = 1;
    while (spacing < cycle && table.order[spacing] != table.order[0]) ++spacing;
    if (spacing == cycle || cycle % spacing != 0) return 0;
    for (int i = 0; i + spacing < cycle; ++i) {
        if (table.order[i + spacing] != table.order[i]) return 0;
    }
    return spacing;
}

// Up-sampling, two interleaved channels: the outputs of one order recur in each cycle of the
// table, and their doubled taps stay in registers for all of them instead of being loaded for
// each, as the loads, not the products, bound this loop. Sums as DotTwice does. Makes the outputs
// of every whole cycle of the first `count`; q, p and the cursor move on.
constexpr int kMostInterpolationCycle = 1024;  // 12 KB of tables on the stack

template <int kQuads>
[[gnu::always_inline]] inline void InterpolatePeriods(const double* history, std::int64_t& q,
                                                      const PolyphaseTable& table, int s,
                                                      StreamCursor& out, std::ptrdiff_t plane,
                                                      int& p, int count) {
    const int cycle = static_cast<int>(table.order.size());
    if (cycle > kMostInterpolationCycle || count - p < cycle || cycle % out.factor != 0) return;
    const int spacing = OrderSpacing(table);
    if (spacing == 0 || spacing == cycle) return;
    // Each output's first sample in a cycle, from the cycle's first, and its place: a cycle
    // holds a whole number of rounds of the O streams.
    std::array<int, kMostInterpolationCycle> at;
    std::array<double*, kMostInterpolationCycle> place;
    const int advance = WalkSteps(table, s, cycle, at.data());
    for (int k = 0; k < cycle; ++k)
        place[static_cast<std::size_t>(k)] = out.At(static_cast<std::size_t>(k));
    const std::ptrdiff_t round = cycle / static_cast<int>(out.factor);
    const int taps = table.taps;
    const bool odd = taps % 2 != 0;
    const int made = p;
    for (; p + cycle <= count; p += cycle, q += advance) {
        for (int j = 0, t = s; j < spacing; ++j, t = t + 1 == cycle ? 0 : t + 1) {
            const double* c =
                table.doubled.data() + 2 * static_cast<std::ptrdiff_t>(table.order[t]) * taps;
            Quad tap[kQuads];
#pragma GCC unroll 8
            for (int i = 0; i < kQuads; ++i) tap[i] = LoadQuad(c + 4 * i);
            const double last = odd ? c[2 * (taps - 1)] : 0.0;
            for (int k = j; k < cycle; k += spacing) {
                const double* data = history + q + at[static_cast<std::size_t>(k)];
                Quad a0 = {0.0, 0.0, 0.0, 0.0}, a1 = a0;
#pragma GCC unroll 8
                for (int i = 0; i < kQuads; ++i) {
                    if (i % 2 == 0) {
                        a0 += tap[i] * LoadQuad(data + 4 * i);
                    } else {
                        a1 += tap[i] * LoadQuad(data + 4 * i);
                    }
                }
                const Quad a = a0 + a1;
                Pair sum = {a[0] + a[2], a[1] + a[3]};
                if (odd) sum += last * LoadPair(data + 2 * (taps - 1));
                double* to = place[static_cast<std::size_t>(k)] + (p - made) / cycle * round;
                to[0] = sum[0];
                to[plane] = sum[1];
            }
        }
    }
    out.Skip(static_cast<std::size_t>(p - made));
}

// The period path for the taps of this table, when they fit the registers.
[[gnu::always_inline]] inline void InterpolateWholeCycles(const double* history, std::int64_t& q,
                                                          const PolyphaseTable& table, int s,
                                                          StreamCursor& out, std::ptrdiff_t plane,
                                                          int& p, int count) {
    switch (table.taps / 2) {
        case 2:
            return InterpolatePeriods<2>(history, q, table, s, out, plane, p, count);
        case 3:
            return InterpolatePeriods<3>(history, q, table, s, out, plane, p, count);
        case 4:
            return InterpolatePeriods<4>(history, q, table, s, out, plane, p, count);
        case 5:
            return InterpolatePeriods<5>(history, q, table, s, out, plane, p, count);
        case 6:
            return InterpolatePeriods<6>(history, q, table, s, out, plane, p, count);
        default:
            return;
    }
}

template <int Width>
[[gnu::always_inline]] inline void Interpolate(const double* history, int channels,
                                               std::int64_t first, const PolyphaseTable& table,
                                               int& phase, StreamCursor out, std::ptrdiff_t plane,
                                               int count) {
    const int cycle = static_cast<int>(table.order.size());
    std::int64_t q = first;
    int s = phase;
    int p = 0;
    if (Width == 2 && channels == 2) {
        // Whole cycles leave the phase where it was.
        InterpolateWholeCycles(history, q, table, s, out, plane, p, count);
        for (; p + 2 <= count; p += 2) {
            const int s1 = s + 1 == cycle ? 0 : s + 1;
            const std::int64_t q1 = q + table.step[s];
            double* out0 = out.Next();
            double* out1 = out.Next();
            DotTwice(table, table.order[s], history + q, table.order[s1], history + q1, out0, out1,
                     plane);
            q = q1 + table.step[s1];
            s = s1 + 1 == cycle ? 0 : s1 + 1;
        }
    }
    for (; p < count; ++p) {
        Dot<Width>(table, table.order[s], history + q, channels, out.Next(), plane);
        q += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
}

// For O = 3 the orders and residues of the first taps repeat every three cycles of the order table
// (a cycle moves the position on by Fin / g, three of them by a multiple of O). In such a period
// the three outputs of one order share their taps, which stay in registers for the three instead
// of being loaded for each: the loads, not the products, bound this loop. Makes the outputs of
// every whole period before `limit`; b, s and p move on.
constexpr int kMostPeriodCycle = 64;

template <int kWidth>
[[gnu::always_inline]] inline void DecimatePeriods(const double* phases, std::ptrdiff_t plane,
                                                   std::int64_t offset, std::int64_t& b,
                                                   std::int64_t limit, const PolyphaseTable& table,
                                                   const ResidueTable& residues, int s, int& p,
                                                   double* output, int channels) {
    constexpr int kFactor = 3;
    constexpr int kWidthTaps = 4 * ResidueQuads(kFactor);
    constexpr std::int64_t kBias = std::int64_t{1} << 40;
    const int cycle = static_cast<int>(table.order.size());
    if (cycle > kMostPeriodCycle) return;
    const int outputs = kFactor * cycle;
    // Each output's first-tap position in a period, from the period's first.
    std::array<int, kFactor * kMostPeriodCycle> at{};
    const int advance = WalkSteps(table, s, outputs, at.data());
    for (; b + at[outputs - 1] < limit; b += advance, p += outputs) {
        const std::int64_t position = offset + b + kFactor * kBias;
        const int firstResidue = static_cast<int>(position % kFactor);
        const double* origin = phases + (position / kFactor - kBias);
        for (int j = 0, t = s; j < cycle; ++j, t = t + 1 == cycle ? 0 : t + 1) {
            // Residue 0's regrouping: phase g holds the taps whose index is g modulo O.
            const double* taps = residues.At(table.order[t], 0);
            Quad tap[kFactor][3];
#pragma GCC unroll 3
            for (int g = 0; g < kFactor; ++g) {
#pragma GCC unroll 3
                for (int q = 0; q < 3; ++q) tap[g][q] = LoadQuad(taps + g * kWidthTaps + 4 * q);
            }
#pragma GCC unroll 3
            for (int u = 0; u < kFactor; ++u) {
                const int k = j + u * cycle;
                const int shifted = firstResidue + at[k];
                const double* base = origin + shifted / kFactor;
                const int residue = shifted % kFactor;
                Quad re[3] = {}, im[3] = {};
#pragma GCC unroll 3
                for (int g = 0; g < kFactor; ++g) {
                    // Taps of index g modulo O fall on phase g + residue, past the last phase
                    // onto the next index.
                    const int r = residue + g;
                    const double* data =
                        base + (r >= kFactor ? 2 * (r - kFactor) * plane + 1 : 2 * r * plane);
#pragma GCC unroll 3
                    for (int q = 0; q < 3; ++q) {
                        re[q] += tap[g][q] * LoadQuad(data + 4 * q);
                        if constexpr (kWidth == 2)
                            im[q] += tap[g][q] * LoadQuad(data + plane + 4 * q);
                    }
                }
                const Quad sumRe = (re[0] + re[1]) + re[2];
                double* to = output + static_cast<std::ptrdiff_t>(p + k) * channels;
                if constexpr (kWidth == 2) {
                    const Quad sumIm = (im[0] + im[1]) + im[2];
                    // Each channel's lanes added as (0 + 1) + (2 + 3).
                    const Quad sums = PairSums(sumRe, sumIm);
                    StorePair(to, Pair{sums[0], sums[1]} + Pair{sums[2], sums[3]});
                } else {
                    to[0] = (sumRe[0] + sumRe[1]) + (sumRe[2] + sumRe[3]);
                }
            }
        }
    }
}

// Two outputs at once with three sums each per channel, so that products seldom wait for the one
// before them and all sums stay in registers.
template <int kFactor, int kWidth>
[[gnu::always_inline]] inline int DecimateResidues(const double* phases, std::ptrdiff_t plane,
                                                   std::int64_t offset, std::int64_t first,
                                                   std::int64_t limit, const PolyphaseTable& table,
                                                   const ResidueTable& residues, int& phase,
                                                   double* output, int channels) {
    constexpr int kQuads = ResidueQuads(kFactor);
    constexpr int kSums = kQuads < 3 ? kQuads : 3;
    constexpr int kWidthTaps = 4 * kQuads;
    // Positions may lie before the origin; the bias keeps the division a floor.
    constexpr std::int64_t kBias = std::int64_t{1} << 40;
    const int cycle = static_cast<int>(table.order.size());
    auto run = [&]<int kCount>(std::int64_t b, int s, double* out) __attribute__((always_inline)) {
        Quad re[kCount][kSums] = {}, im[kCount][kSums] = {};
#pragma GCC unroll 2
        for (int k = 0; k < kCount; ++k) {
            const std::int64_t position = offset + b + kFactor * kBias;
            const int residue = static_cast<int>(position % kFactor);
            const double* base = phases + (position / kFactor - kBias);
            const double* taps = residues.At(table.order[s], residue);
#pragma GCC unroll 3
            for (int r = 0; r < kFactor; ++r) {
                const double* data = base + 2 * r * plane + (r >= residue ? 0 : 1);
#pragma GCC unroll 8
                for (int q = 0; q < kQuads; ++q) {
                    const Quad tap = LoadQuad(taps + r * kWidthTaps + 4 * q);
                    re[k][q % kSums] += tap * LoadQuad(data + 4 * q);
                    if constexpr (kWidth == 2)
                        im[k][q % kSums] += tap * LoadQuad(data + plane + 4 * q);
                }
            }
            b += table.step[s];
            if (++s == cycle) s = 0;
        }
        Quad sumRe[kCount], sumIm[kCount];
#pragma GCC unroll 2
        for (int k = 0; k < kCount; ++k) {
            sumRe[k] = re[k][0];
            sumIm[k] = im[k][0];
#pragma GCC unroll 8
            for (int q = 1; q < kSums; ++q) {
                sumRe[k] += re[k][q];
                sumIm[k] += im[k][q];
            }
        }
        if constexpr (kCount == 2 && kWidth == 2) {
            if (channels == 2) {
                // Both outputs of both channels lie side by side: the four lane sums at once,
                // each added as (0 + 1) + (2 + 3) like the single ones below.
                const Quad first = PairSums(sumRe[0], sumIm[0]),
                           second = PairSums(sumRe[1], sumIm[1]);
                StoreQuad(out, __builtin_shuffle(first, second, QuadLanes{0, 1, 4, 5}) +
                                   __builtin_shuffle(first, second, QuadLanes{2, 3, 6, 7}));
                return;
            }
        }
#pragma GCC unroll 2
        for (int k = 0; k < kCount; ++k) {
            double* to = out + static_cast<std::ptrdiff_t>(k) * channels;
            to[0] = (sumRe[k][0] + sumRe[k][1]) + (sumRe[k][2] + sumRe[k][3]);
            if constexpr (kWidth == 2)
                to[1] = (sumIm[k][0] + sumIm[k][1]) + (sumIm[k][2] + sumIm[k][3]);
        }
    };
    int s = phase;
    int p = 0;
    std::int64_t b = first;
    if constexpr (kFactor == 3) {
        DecimatePeriods<kWidth>(phases, plane, offset, b, limit, table, residues, s, p, output,
                                channels);
    }
    for (; b < limit; ++p) {
        double* out = output + static_cast<std::ptrdiff_t>(p) * channels;
        if (b + table.step[s] < limit) {
            run.template operator()<2>(b, s, out);
            b += table.step[s];
            if (++s == cycle) s = 0;
            ++p;
        } else {
            run.template operator()<1>(b, s, out);
        }
        b += table.step[s];
        if (++s == cycle) s = 0;
    }
    phase = s;
    return p;
}

template <int kFactor>
[[gnu::always_inline]] inline int DecimateFactor(const double* phases, std::ptrdiff_t plane,
                                                 int width, std::int64_t offset, std::int64_t first,
                                                 std::int64_t limit, const PolyphaseTable& table,
                                                 const ResidueTable& residues, int& phase,
                                                 double* output, int channels) {
    if (width == 2) {
        return DecimateResidues<kFactor, 2>(phases, plane, offset, first, limit, table, residues,
                                            phase, output, channels);
    }
    return DecimateResidues<kFactor, 1>(phases, plane, offset, first, limit, table, residues, phase,
                                        output, channels);
}

}  // namespace

MP3_VECTOR_CLONES
void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* const* streams, int factor,
                      std::size_t position, std::ptrdiff_t plane, int count) {
    const std::size_t o = static_cast<std::size_t>(factor);
    const StreamCursor out{streams, o, position % o, position / o};
    if (width == 2) {
        Interpolate<2>(history, channels, first, table, phase, out, plane, count);
    } else {
        Interpolate<1>(history, channels, first, table, phase, out, plane, count);
    }
}

ResidueTable SplitByResidue(const PolyphaseTable& table, int factor) {
    ResidueTable residues;
    residues.factor = factor;
    residues.width = 4 * ResidueQuads(factor);
    if ((table.taps + factor - 1) / factor > residues.width)
        throw std::logic_error("decimation filter wider than its kernel");
    residues.coefficients.assign(static_cast<std::size_t>(table.phases) * factor * factor *
                                     static_cast<std::size_t>(residues.width),
                                 0.0);
    for (int o = 0; o < table.phases; ++o) {
        for (int residue = 0; residue < factor; ++residue) {
            double* to = residues.At(o, residue);
            // Tap t lies at position residue + t, on phase (residue + t) mod O.
            for (int t = 0; t < table.taps; ++t) {
                const int r = (residue + t) % factor;
                const int i = (residue + t) / factor - (r >= residue ? 0 : 1);
                to[r * residues.width + i] = table.At(o, t);
            }
        }
    }
    return residues;
}

MP3_VECTOR_CLONES
int DecimatePhases(const double* phases, std::ptrdiff_t plane, int width, std::int64_t offset,
                   std::int64_t first, std::int64_t limit, const PolyphaseTable& table,
                   const ResidueTable& residues, int& phase, double* output, int channels,
                   int firstChannel) {
    output += firstChannel;
    switch (residues.factor) {
        case 1:
            return DecimateFactor<1>(phases, plane, width, offset, first, limit, table, residues,
                                     phase, output, channels);
        case 2:
            return DecimateFactor<2>(phases, plane, width, offset, first, limit, table, residues,
                                     phase, output, channels);
        default:
            return DecimateFactor<3>(phases, plane, width, offset, first, limit, table, residues,
                                     phase, output, channels);
    }
}
