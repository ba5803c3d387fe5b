#include "audio/resample/real_fft.h"

#include "audio/resample/vector_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

// The complex transform is a radix-4 decimation in frequency whose four outputs go to the
// quarters in the order 0, 2, 1, 3: that makes every radix-4 pass two radix-2 passes, so the
// result is in plain bit-reversed order and one radix-2 pass finishes odd powers of two. The
// inverse is the exact transpose (decimation in time from bit-reversed input). Values travel two
// complex points per vector; the AVX2/FMA clone is picked at run time where the CPU has it.

namespace {

using Vec = vector_kernels::Double4;
using Lanes = vector_kernels::Lanes4;
using vector_kernels::Load;
using vector_kernels::Store;

// Chunks of this many complex points (16 KB) stay in the first-level cache for all their passes.
constexpr std::size_t kChunkPoints = 1024;

[[gnu::always_inline]] inline Vec SwapParts(Vec a) {
    return __builtin_shuffle(a, Lanes{1, 0, 3, 2});
}
[[gnu::always_inline]] inline Vec RealParts(Vec a) {
    return __builtin_shuffle(a, Lanes{0, 0, 2, 2});
}
[[gnu::always_inline]] inline Vec ImagParts(Vec a) {
    return __builtin_shuffle(a, Lanes{1, 1, 3, 3});
}
[[gnu::always_inline]] inline Vec LowPoint(Vec a) {
    return __builtin_shuffle(a, Lanes{0, 1, 0, 1});
}
[[gnu::always_inline]] inline Vec HighPoint(Vec a) {
    return __builtin_shuffle(a, Lanes{2, 3, 2, 3});
}

constexpr Vec kNegateReal = {-1.0, 1.0, -1.0, 1.0};
constexpr Vec kNegateImag = {1.0, -1.0, 1.0, -1.0};
constexpr Vec kNegateHigh = {1.0, 1.0, -1.0, -1.0};

[[gnu::always_inline]] inline Vec Mul(Vec a, Vec w) {
    return a * RealParts(w) + SwapParts(a) * (ImagParts(w) * kNegateReal);
}
[[gnu::always_inline]] inline Vec MulConj(Vec a, Vec w) {
    return a * RealParts(w) + SwapParts(a) * (ImagParts(w) * kNegateImag);
}
[[gnu::always_inline]] inline Vec MulMinusI(Vec a) {
    return SwapParts(a) * kNegateImag;
}
[[gnu::always_inline]] inline Vec MulPlusI(Vec a) {
    return SwapParts(a) * kNegateReal;
}

// Twiddles of points j and j + 1, `stride` table entries apart.
[[gnu::always_inline]] inline Vec TwiddlePair(const double* twiddles, std::size_t j,
                                              std::size_t stride) {
    if (stride == 1) return Load(twiddles + 2 * j);
    const double* first = twiddles + 2 * j * stride;
    const double* second = first + 2 * stride;
    return Vec{first[0], first[1], second[0], second[1]};
}

// One radix-4 butterfly at offset j of a block of `length` points, forward and inverse.
[[gnu::always_inline]] inline void ForwardButterfly(double* p0, std::size_t quarter, Vec w1, Vec w2,
                                                    Vec w3) {
    double* p1 = p0 + 2 * quarter;
    double* p2 = p1 + 2 * quarter;
    double* p3 = p2 + 2 * quarter;
    const Vec a0 = Load(p0), a1 = Load(p1), a2 = Load(p2), a3 = Load(p3);
    const Vec t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = MulMinusI(a1 - a3);
    Store(p0, t0 + t2);
    Store(p1, Mul(t0 - t2, w2));
    Store(p2, Mul(t1 + t3, w1));
    Store(p3, Mul(t1 - t3, w3));
}

[[gnu::always_inline]] inline void InverseButterfly(double* p0, std::size_t quarter, Vec w1, Vec w2,
                                                    Vec w3) {
    double* p1 = p0 + 2 * quarter;
    double* p2 = p1 + 2 * quarter;
    double* p3 = p2 + 2 * quarter;
    const Vec b0 = Load(p0);
    const Vec q1 = MulConj(Load(p1), w2);
    const Vec q2 = MulConj(Load(p2), w1);
    const Vec q3 = MulConj(Load(p3), w3);
    const Vec s = b0 + q1, d = b0 - q1, e = q2 + q3, g = MulPlusI(q2 - q3);
    Store(p0, s + e);
    Store(p1, d + g);
    Store(p2, s - e);
    Store(p3, d - g);
}

// One radix-4 pass over every block of `length` points in `points` points. Inside a cached
// chunk each twiddle serves all blocks; over larger spans the blocks go one at a time, because
// interleaving the four streams of many blocks thrashes the cache (their strides are powers of
// two and land in the same sets).
template <bool kForward>
[[gnu::always_inline]] inline void Pass(double* data, std::size_t points, std::size_t length,
                                        const double* twiddles, std::size_t stride) {
    const std::size_t quarter = length / 4;
    auto butterfly = [quarter](double* p0, Vec w1, Vec w2, Vec w3) __attribute__((always_inline)) {
        if constexpr (kForward) {
            ForwardButterfly(p0, quarter, w1, w2, w3);
        } else {
            InverseButterfly(p0, quarter, w1, w2, w3);
        }
    };
    if (points <= kChunkPoints) {
        for (std::size_t j = 0; j < quarter; j += 2) {
            const Vec w1 = TwiddlePair(twiddles, j, stride);
            const Vec w2 = Mul(w1, w1);
            const Vec w3 = Mul(w2, w1);
            for (std::size_t block = 0; block < points; block += length)
                butterfly(data + 2 * (block + j), w1, w2, w3);
        }
        return;
    }
    for (std::size_t block = 0; block < points; block += length) {
        for (std::size_t j = 0; j < quarter; j += 2) {
            const Vec w1 = TwiddlePair(twiddles, j, stride);
            const Vec w2 = Mul(w1, w1);
            const Vec w3 = Mul(w2, w1);
            butterfly(data + 2 * (block + j), w1, w2, w3);
        }
    }
}

// The last radix-4 pass (blocks of four points, no twiddles), forward.
[[gnu::always_inline]] inline void ForwardFour(double* data, std::size_t points) {
    for (std::size_t block = 0; block < points; block += 4) {
        double* p = data + 2 * block;
        const Vec a = Load(p), b = Load(p + 4);
        const Vec sum = a + b, difference = a - b;
        Store(p, LowPoint(sum) + HighPoint(sum) * kNegateHigh);
        Store(p + 4, LowPoint(difference) + MulMinusI(HighPoint(difference)) * kNegateHigh);
    }
}

[[gnu::always_inline]] inline void InverseFour(double* data, std::size_t points) {
    for (std::size_t block = 0; block < points; block += 4) {
        double* p = data + 2 * block;
        const Vec a = Load(p), b = Load(p + 4);
        const Vec sd = LowPoint(a) + HighPoint(a) * kNegateHigh;
        const Vec partial = LowPoint(b) + HighPoint(b) * kNegateHigh;
        const Vec eg = __builtin_shuffle(partial, MulPlusI(partial), Lanes{0, 1, 6, 7});
        Store(p, sd + eg);
        Store(p + 4, sd - eg);
    }
}

// The radix-2 pass that finishes odd powers of two; it is its own transpose.
[[gnu::always_inline]] inline void Two(double* data, std::size_t points) {
    for (std::size_t block = 0; block < points; block += 2) {
        double* p = data + 2 * block;
        const Vec a = Load(p);
        Store(p, LowPoint(a) + HighPoint(a) * kNegateHigh);
    }
}

// Both directions run the same pass lengths: points, points/4, ... down to 8, then a pass of 4
// or 2 (none for a single point).
std::size_t LastPassLength(std::size_t points) {
    std::size_t length = points;
    while (length >= 8) length /= 4;
    return length;
}

std::size_t ChunkLength(std::size_t points) {
    std::size_t length = points;
    while (length > kChunkPoints && length >= 8) length /= 4;
    return length;
}

[[gnu::always_inline]] inline void Finish(double* data, std::size_t points, std::size_t last,
                                          bool forward) {
    if (last == 4) {
        if (forward) {
            ForwardFour(data, points);
        } else {
            InverseFour(data, points);
        }
    } else if (last == 2) {
        Two(data, points);
    }
}

}  // namespace

int RealFftWorkAreaSize(int n) {
    return static_cast<int>(std::sqrt(static_cast<double>(n)) + 2);
}

int RealFftTableSize(int n) {
    return n / 2;
}

void FillComplexFftTwiddles(double* twiddles, std::size_t points) {
    const double delta = 2.0 * std::numbers::pi / static_cast<double>(points);
    for (std::size_t j = 0; j < points / 4; ++j) {
        const double angle = delta * static_cast<double>(j);
        twiddles[2 * j] = std::cos(angle);
        twiddles[2 * j + 1] = -std::sin(angle);
    }
}

namespace {

[[gnu::always_inline]] inline void Forward(double* data, std::size_t points, const double* twiddles,
                                           std::size_t tablePoints) {
    const std::size_t chunk = ChunkLength(points);
    const std::size_t last = LastPassLength(points);
    std::size_t length = points;
    for (; length > chunk; length /= 4)
        Pass<true>(data, points, length, twiddles, tablePoints / length);
    const std::size_t group = std::max(length, chunk);
    for (std::size_t start = 0; start < points; start += group) {
        double* block = data + 2 * start;
        for (std::size_t l = length; l > last; l /= 4)
            Pass<true>(block, group, l, twiddles, tablePoints / l);
        Finish(block, group, last, true);
    }
}

}  // namespace

MP3_VECTOR_CLONES
void ComplexFftForwardBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints) {
    Forward(data, points, twiddles, tablePoints);
}

MP3_VECTOR_CLONES
void ComplexFftInverseBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints) {
    const std::size_t chunk = ChunkLength(points);
    const std::size_t last = LastPassLength(points);
    for (std::size_t start = 0; start < points; start += chunk) {
        double* block = data + 2 * start;
        Finish(block, chunk, last, false);
        for (std::size_t length = last * 4; length <= chunk; length *= 4) {
            Pass<false>(block, chunk, length, twiddles, tablePoints / length);
        }
    }
    for (std::size_t length = chunk * 4; length <= points; length *= 4) {
        Pass<false>(data, points, length, twiddles, tablePoints / length);
    }
}

namespace {

std::size_t ReverseBits(std::size_t value, unsigned bits) {
    std::size_t reversed = 0;
    for (unsigned b = 0; b < bits; ++b) reversed |= ((value >> b) & 1u) << (bits - 1 - b);
    return reversed;
}

void SwapPoints(double* data, std::size_t i, std::size_t j) {
    std::swap(data[2 * i], data[2 * j]);
    std::swap(data[2 * i + 1], data[2 * j + 1]);
}

}  // namespace

// The index splits into high, middle and low bit fields; reversal maps the tile of one middle
// value onto the tile of the reversed middle value, with high and low fields exchanged. Two such
// tiles (16 rows of 16 points) fit the first-level cache, so every swap hits cached lines,
// unlike the textbook loop that jumps across the whole array for each pair.
void BitReversePermute(double* data, std::size_t points) {
    constexpr unsigned kEdgeBits = 4;
    const unsigned bits = static_cast<unsigned>(__builtin_ctzll(points | (std::size_t{1} << 63)));
    if (points < 2) return;
    if (bits < 2 * kEdgeBits + 1) {
        for (std::size_t i = 0; i < points; ++i) {
            const std::size_t j = ReverseBits(i, bits);
            if (i < j) SwapPoints(data, i, j);
        }
        return;
    }
    const unsigned middleBits = bits - 2 * kEdgeBits;
    const std::size_t edge = std::size_t{1} << kEdgeBits;
    std::size_t reversedEdge[edge];
    for (std::size_t v = 0; v < edge; ++v) reversedEdge[v] = ReverseBits(v, kEdgeBits);
    for (std::size_t middle = 0; middle < (std::size_t{1} << middleBits); ++middle) {
        const std::size_t reversedMiddle = ReverseBits(middle, middleBits);
        if (reversedMiddle < middle) continue;
        for (std::size_t high = 0; high < edge; ++high) {
            for (std::size_t low = 0; low < edge; ++low) {
                const std::size_t i = (high << (bits - kEdgeBits)) | (middle << kEdgeBits) | low;
                const std::size_t j = (reversedEdge[low] << (bits - kEdgeBits)) |
                                      (reversedMiddle << kEdgeBits) | reversedEdge[high];
                if (middle != reversedMiddle || i < j) SwapPoints(data, i, j);
            }
        }
    }
}

namespace {

// The tables live in the caller's block: the complex twiddles first (n/4 doubles), then the
// cosines 0.5 cos(2 pi k / n) for k < n/4, whose mirror image gives the sines.
struct RealTables {
    const double* twiddles;
    std::size_t twiddlePoints;  // complex size the twiddles were built for
    const double* cosines;
    std::size_t cosineStride;  // table entries per cosine step of this n
};

RealTables PrepareTables(int n, int* workArea, double* table) {
    const int quarter = n / 4;
    if (workArea[0] < quarter || workArea[1] < quarter) {
        FillComplexFftTwiddles(table, static_cast<std::size_t>(n / 2));
        double* cosines = table + quarter;
        const double delta = 2.0 * std::numbers::pi / n;
        for (int k = 0; k < quarter; ++k) cosines[k] = 0.5 * std::cos(delta * k);
        workArea[0] = quarter;
        workArea[1] = quarter;
    }
    const std::size_t builtQuarter = static_cast<std::size_t>(workArea[0]);
    return RealTables{table, 2 * builtQuarter, table + builtQuarter,
                      quarter > 0 ? builtQuarter / static_cast<std::size_t>(quarter) : 1};
}

// Separates (forward) or recombines (inverse) the spectra of the even and odd samples held in
// one complex spectrum of n/2 points; `sign` +1 uses F = 0.5 (1 + iW), -1 its conjugate.
void RealStep(double* a, int n, const RealTables& tables, double sign) {
    const int points = n / 2;
    const int quarter = n / 4;
    for (int k = 1; k < points / 2; ++k) {
        const int m = points - k;
        const double c = tables.cosines[k * tables.cosineStride];
        const double s = tables.cosines[(quarter - k) * tables.cosineStride];
        const double fr = 0.5 + s;
        const double fi = sign * c;
        // D = Z[k] - conj(Z[m])
        const double dr = a[2 * k] - a[2 * m];
        const double di = a[2 * k + 1] + a[2 * m + 1];
        const double pr = fr * dr - fi * di;
        const double pi = fr * di + fi * dr;
        a[2 * k] -= pr;
        a[2 * k + 1] -= pi;
        a[2 * m] += pr;
        a[2 * m + 1] -= pi;
    }
    if (points >= 2) a[points + 1] = -a[points + 1];
}

}  // namespace

void RealFft(int n, int direction, double* data, int* workArea, double* table) {
    if (n < 2) return;
    const RealTables tables = PrepareTables(n, workArea, table);
    const auto points = static_cast<std::size_t>(n / 2);
    if (direction >= 0) {
        ComplexFftForwardBitReversed(data, points, tables.twiddles, tables.twiddlePoints);
        BitReversePermute(data, points);
        if (n > 4) RealStep(data, n, tables, 1.0);
        if (n == 4) data[3] = -data[3];
        const double sum = data[0] + data[1];
        data[1] = data[0] - data[1];
        data[0] = sum;
    } else {
        data[1] = 0.5 * (data[0] - data[1]);
        data[0] -= data[1];
        if (n > 4) RealStep(data, n, tables, -1.0);
        if (n == 4) data[3] = -data[3];
        BitReversePermute(data, points);
        ComplexFftInverseBitReversed(data, points, tables.twiddles, tables.twiddlePoints);
    }
}
