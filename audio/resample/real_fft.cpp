#include "audio/resample/real_fft.h"

#include "audio/resample/kernel_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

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

void ComplexFftForwardBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints) {
    ResamplerKernels().complexForward(data, points, twiddles, tablePoints);
}

void ComplexFftInverseBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints) {
    ResamplerKernels().complexInverse(data, points, twiddles, tablePoints);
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
