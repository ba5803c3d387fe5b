#include "audio/resample/resampler_pair_fft.h"

#include "audio/resample/vector_kernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

// Radix-4 decimation in frequency on split arrays, four points per vector, so a complex
// product is four vector operations and no shuffles. Odd powers of two open with one radix-2
// pass. The last radix-4 pass works on four consecutive points; it transposes four blocks so
// that the butterflies run across vectors, and leaves its results in that transposed order. The
// inverse runs the same passes backwards. The AVX2/FMA clone is picked at run time.

namespace {

using Quad = vector_kernels::Double4;
using QuadLanes = vector_kernels::Lanes4;
using vector_kernels::Load;
using vector_kernels::Store;

// Groups of this many points (16 KB of both arrays) stay cached for all their passes.
constexpr std::size_t kChunkPoints = 1024;
// Passes up to this length read the squares and cubes of their twiddles from the table; longer
// ones compute them, because tables that size would crowd the data out of the caches.
constexpr std::size_t kStoredPowersLength = 4096;

struct Complex4 {
    Quad re, im;
};

[[gnu::always_inline]] inline Complex4 Load(const double* re, const double* im, std::size_t i) {
    return {Load(re + i), Load(im + i)};
}
[[gnu::always_inline]] inline void Store(double* re, double* im, std::size_t i, Complex4 v) {
    Store(re + i, v.re);
    Store(im + i, v.im);
}
[[gnu::always_inline]] inline Complex4 operator+(Complex4 a, Complex4 b) {
    return {a.re + b.re, a.im + b.im};
}
[[gnu::always_inline]] inline Complex4 operator-(Complex4 a, Complex4 b) {
    return {a.re - b.re, a.im - b.im};
}
[[gnu::always_inline]] inline Complex4 Mul(Complex4 a, Complex4 w) {
    return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
[[gnu::always_inline]] inline Complex4 MulConj(Complex4 a, Complex4 w) {
    return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
[[gnu::always_inline]] inline Complex4 MulMinusI(Complex4 a) {
    return {a.im, -a.re};
}
[[gnu::always_inline]] inline Complex4 MulPlusI(Complex4 a) {
    return {-a.im, a.re};
}

struct Butterfly {
    Complex4 a0, a1, a2, a3;
};

[[gnu::always_inline]] inline Butterfly ForwardFour(Butterfly in, Complex4 w1, Complex4 w2,
                                                    Complex4 w3) {
    const Complex4 t0 = in.a0 + in.a2, t1 = in.a0 - in.a2, t2 = in.a1 + in.a3,
                   t3 = MulMinusI(in.a1 - in.a3);
    return {t0 + t2, Mul(t0 - t2, w2), Mul(t1 + t3, w1), Mul(t1 - t3, w3)};
}

[[gnu::always_inline]] inline Butterfly InverseFour(Butterfly in, Complex4 w1, Complex4 w2,
                                                    Complex4 w3) {
    const Complex4 q1 = MulConj(in.a1, w2), q2 = MulConj(in.a2, w1), q3 = MulConj(in.a3, w3);
    const Complex4 s = in.a0 + q1, d = in.a0 - q1, e = q2 + q3, g = MulPlusI(q2 - q3);
    return {s + e, d + g, s - e, d - g};
}

[[gnu::always_inline]] inline void Transpose(Quad& r0, Quad& r1, Quad& r2, Quad& r3) {
    const Quad t0 = __builtin_shuffle(r0, r1, QuadLanes{0, 4, 2, 6});
    const Quad t1 = __builtin_shuffle(r0, r1, QuadLanes{1, 5, 3, 7});
    const Quad t2 = __builtin_shuffle(r2, r3, QuadLanes{0, 4, 2, 6});
    const Quad t3 = __builtin_shuffle(r2, r3, QuadLanes{1, 5, 3, 7});
    r0 = __builtin_shuffle(t0, t2, QuadLanes{0, 1, 4, 5});
    r1 = __builtin_shuffle(t1, t3, QuadLanes{0, 1, 4, 5});
    r2 = __builtin_shuffle(t0, t2, QuadLanes{2, 3, 6, 7});
    r3 = __builtin_shuffle(t1, t3, QuadLanes{2, 3, 6, 7});
}

[[gnu::always_inline]] inline Complex4 TwiddlesAt(const double* table, std::size_t count,
                                                  std::size_t j) {
    return {Load(table + j), Load(table + count + j)};
}

// One radix-4 pass over every block of `length` points in `span` points. In a cached group
// each twiddle serves all blocks; over larger spans the blocks go one at a time (see real_fft).
template <bool kForward, bool kHalfZero>
[[gnu::always_inline]] inline void Pass(double* re, double* im, std::size_t span,
                                        std::size_t length, const double* table) {
    const std::size_t quarter = length / 4;
    auto run = [&](std::size_t base, std::size_t j, Complex4 w1, Complex4 w2, Complex4 w3)
        __attribute__((always_inline)) {
        const std::size_t i0 = base + j, i1 = i0 + quarter, i2 = i1 + quarter, i3 = i2 + quarter;
        Butterfly b;
        b.a0 = Load(re, im, i0);
        b.a1 = Load(re, im, i1);
        if constexpr (kHalfZero) {
            b.a2 = b.a3 = Complex4{Quad{}, Quad{}};
        } else {
            b.a2 = Load(re, im, i2);
            b.a3 = Load(re, im, i3);
        }
        const Butterfly out = kForward ? ForwardFour(b, w1, w2, w3) : InverseFour(b, w1, w2, w3);
        Store(re, im, i0, out.a0);
        Store(re, im, i1, out.a1);
        Store(re, im, i2, out.a2);
        Store(re, im, i3, out.a3);
    };
    auto twiddles = [&](std::size_t j, Complex4 & w1, Complex4 & w2, Complex4 & w3)
        __attribute__((always_inline)) {
        w1 = TwiddlesAt(table, quarter, j);
        if (length <= kStoredPowersLength) {
            w2 = TwiddlesAt(table + 2 * quarter, quarter, j);
            w3 = TwiddlesAt(table + 4 * quarter, quarter, j);
        } else {
            w2 = Mul(w1, w1);
            w3 = Mul(w2, w1);
        }
    };
    Complex4 w1, w2, w3;
    if (span <= kChunkPoints) {
        for (std::size_t j = 0; j < quarter; j += 4) {
            twiddles(j, w1, w2, w3);
            for (std::size_t base = 0; base < span; base += length) run(base, j, w1, w2, w3);
        }
        return;
    }
    for (std::size_t base = 0; base < span; base += length) {
        for (std::size_t j = 0; j < quarter; j += 4) {
            twiddles(j, w1, w2, w3);
            run(base, j, w1, w2, w3);
        }
    }
}

// The last radix-4 pass, over blocks of four consecutive points, sixteen points at a time; its
// input at point i comes from input(i), four points at once, and its output goes to (re, im).
template <bool kForward, typename Input>
[[gnu::always_inline]] inline void LastPassFrom(Input input, double* re, double* im,
                                                std::size_t span) {
    const Complex4 one = {Quad{1, 1, 1, 1}, Quad{}};
    for (std::size_t base = 0; base < span; base += 16) {
        Butterfly b;
        b.a0 = input(base);
        b.a1 = input(base + 4);
        b.a2 = input(base + 8);
        b.a3 = input(base + 12);
        if constexpr (kForward) {
            Transpose(b.a0.re, b.a1.re, b.a2.re, b.a3.re);
            Transpose(b.a0.im, b.a1.im, b.a2.im, b.a3.im);
            b = ForwardFour(b, one, one, one);
        } else {
            b = InverseFour(b, one, one, one);
            Transpose(b.a0.re, b.a1.re, b.a2.re, b.a3.re);
            Transpose(b.a0.im, b.a1.im, b.a2.im, b.a3.im);
        }
        Store(re, im, base, b.a0);
        Store(re, im, base + 4, b.a1);
        Store(re, im, base + 8, b.a2);
        Store(re, im, base + 12, b.a3);
    }
}

template <bool kForward>
[[gnu::always_inline]] inline void LastPass(double* re, double* im, std::size_t span) {
    LastPassFrom<kForward>(
        [&](std::size_t i) __attribute__((always_inline)) { return Load(re, im, i); }, re, im,
        span);
}

// The sum of the products at points i .. i + 3 from `at` on.
[[gnu::always_inline]] inline Complex4 ProductsAt(const clPairFft::Products& products,
                                                  std::size_t at, std::size_t i) {
    Complex4 sum = Mul(Load(products.re[0] + at, products.im[0] + at, i),
                       Load(products.factorRe[0] + at, products.factorIm[0] + at, i));
    for (std::size_t t = 1; t < products.count; ++t) {
        sum = sum + Mul(Load(products.re[t] + at, products.im[t] + at, i),
                        Load(products.factorRe[t] + at, products.factorIm[t] + at, i));
    }
    return sum;
}

template <bool kForward, bool kHalfZero>
[[gnu::always_inline]] inline void Radix2Pass(double* re, double* im, std::size_t points,
                                              const double* table) {
    const std::size_t half = points / 2;
    for (std::size_t j = 0; j < half; j += 4) {
        const Complex4 w = TwiddlesAt(table, half, j);
        const Complex4 a = Load(re, im, j);
        if constexpr (kForward && kHalfZero) {
            Store(re, im, j + half, Mul(a, w));  // the lower half keeps its values
        } else if constexpr (kForward) {
            const Complex4 b = Load(re, im, j + half);
            Store(re, im, j, a + b);
            Store(re, im, j + half, Mul(a - b, w));
        } else {
            const Complex4 b = MulConj(Load(re, im, j + half), w);
            Store(re, im, j, a + b);
            Store(re, im, j + half, a - b);
        }
    }
}

[[gnu::always_inline]] inline Complex4 Scale(Complex4 a, Quad factor) {
    return {a.re * factor, a.im * factor};
}

// The radix-3 pass that opens sizes of three times a power of two, over thirds of `third`
// points; `table` holds w^j and then w^2j, w = e^(-2 pi i / (3 third)), each real then
// imaginary. With kHalfZero the points from the middle on are taken as zeros without being read.
template <bool kHalfZero>
[[gnu::always_inline]] inline void Radix3Forward(double* re, double* im, std::size_t third,
                                                 const double* table) {
    const Quad half = {0.5, 0.5, 0.5, 0.5};
    const Quad root = {0.8660254037844386, 0.8660254037844386, 0.8660254037844386,
                       0.8660254037844386};  // sin(pi / 3)
    auto run = [&](std::size_t j, bool middle) __attribute__((always_inline)) {
        const Complex4 zero = {Quad{}, Quad{}};
        const Complex4 a0 = Load(re, im, j);
        const Complex4 a1 = middle ? Load(re, im, j + third) : zero;
        const Complex4 a2 = kHalfZero ? zero : Load(re, im, j + 2 * third);
        const Complex4 sum = a1 + a2, m = a0 - Scale(sum, half);
        const Complex4 s = Scale(MulMinusI(a1 - a2), root);
        Store(re, im, j, a0 + sum);
        Store(re, im, j + third, Mul(m + s, TwiddlesAt(table, third, j)));
        Store(re, im, j + 2 * third, Mul(m - s, TwiddlesAt(table + 2 * third, third, j)));
    };
    const std::size_t loaded = kHalfZero ? third / 2 : third;
    for (std::size_t j = 0; j < loaded; j += 4) run(j, true);
    for (std::size_t j = loaded; j < third; j += 4) run(j, false);
}

[[gnu::always_inline]] inline void Radix3Inverse(double* re, double* im, std::size_t third,
                                                 const double* table) {
    const Quad half = {0.5, 0.5, 0.5, 0.5};
    const Quad root = {0.8660254037844386, 0.8660254037844386, 0.8660254037844386,
                       0.8660254037844386};
    for (std::size_t j = 0; j < third; j += 4) {
        const Complex4 c0 = Load(re, im, j);
        const Complex4 c1 = MulConj(Load(re, im, j + third), TwiddlesAt(table, third, j));
        const Complex4 c2 =
            MulConj(Load(re, im, j + 2 * third), TwiddlesAt(table + 2 * third, third, j));
        const Complex4 sum = c1 + c2, m = c0 - Scale(sum, half);
        const Complex4 s = Scale(MulPlusI(c1 - c2), root);
        Store(re, im, j, c0 + sum);
        Store(re, im, j + third, m + s);
        Store(re, im, j + 2 * third, m - s);
    }
}

std::size_t Log2(std::size_t value) {
    return static_cast<std::size_t>(__builtin_ctzll(value));
}

}  // namespace

void clPairFft::Prepare(std::size_t points) {
    points_ = points;
    radix3_ = points % 3 == 0;
    block_ = radix3_ ? points / 3 : points;
    radix2First_ = Log2(block_) % 2 != 0;
    tables_ = SharedTables(points);
}

// A converter host sets up a conversion per file, and the factors' sines and cosines, one pair
// per point, took a good part of each setup; the handful of sizes the converter uses are kept.
std::shared_ptr<const clPairFft::Tables> clPairFft::SharedTables(std::size_t points) {
    constexpr std::size_t kMostSizes = 8;
    static std::mutex mutex;
    static std::vector<std::pair<std::size_t, std::shared_ptr<const Tables>>> kept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [size, tables] : kept) {
            if (size == points) return tables;
        }
    }
    std::shared_ptr<const Tables> made = MakeTables(points);
    const std::lock_guard<std::mutex> lock(mutex);
    if (kept.size() == kMostSizes) kept.erase(kept.begin());
    kept.emplace_back(points, made);
    return made;
}

std::shared_ptr<const clPairFft::Tables> clPairFft::MakeTables(std::size_t points) {
    auto tables = std::make_shared<Tables>();
    const bool radix3 = points % 3 == 0;
    const std::size_t block = radix3 ? points / 3 : points;
    tables->twiddles.assign(Log2(block) + 1, {});
    // For each power p of the table: real parts, then imaginary parts of e^(-2 pi i p j / length).
    auto fill = [&](std::size_t length, std::size_t count, std::size_t powers) {
        AlignedDoubles& table = tables->twiddles[Log2(length)];
        table.resize(2 * count * powers);
        for (std::size_t p = 1; p <= powers; ++p) {
            double* part = table.data() + 2 * count * (p - 1);
            for (std::size_t j = 0; j < count; ++j) {
                const double angle = 2.0 * std::numbers::pi * static_cast<double>(p * j) /
                                     static_cast<double>(length);
                part[j] = std::cos(angle);
                part[count + j] = -std::sin(angle);
            }
        }
    };
    std::size_t length = block;
    if (Log2(block) % 2 != 0) {
        fill(block, block / 2, 1);
        length /= 2;
    }
    for (; length >= 16; length /= 4)
        fill(length, length / 4, length <= kStoredPowersLength ? 3 : 1);
    if (!radix3) return tables;
    tables->radix3Twiddles.resize(4 * block);
    for (std::size_t p = 1; p <= 2; ++p) {
        double* part = tables->radix3Twiddles.data() + 2 * block * (p - 1);
        for (std::size_t j = 0; j < block; ++j) {
            const double angle =
                2.0 * std::numbers::pi * static_cast<double>(p * j) / static_cast<double>(points);
            part[j] = std::cos(angle);
            part[block + j] = -std::sin(angle);
        }
    }
    return tables;
}

const double* clPairFft::Twiddles(std::size_t length) const {
    return tables_->twiddles[Log2(length)].data();
}

// After the opening pass over everything, the passes of one block run before the next block's:
// a block of 16384 points fits the second-level cache, so the passes below it no longer stream
// the whole array through the caches again.
template <bool kHalfZero>
[[gnu::always_inline]] inline void clPairFft::RunForward(double* re, double* im) const {
    const std::size_t n = block_;
    std::size_t below = n;
    if (radix2First_) {
        Radix2Pass<true, kHalfZero>(re, im, n, Twiddles(n));
        below /= 2;
    } else {
        Pass<true, kHalfZero>(re, im, n, n, Twiddles(n));
        below /= 4;
    }
    const std::size_t group = std::min(kChunkPoints, n);
    for (std::size_t start = 0; start < n; start += group) {
        std::size_t length = below;
        for (; length > group; length /= 4) {
            if (start % length == 0)
                Pass<true, false>(re + start, im + start, length, length, Twiddles(length));
        }
        for (; length >= 16; length /= 4)
            Pass<true, false>(re + start, im + start, group, length, Twiddles(length));
        LastPass<true>(re + start, im + start, group);
    }
}

// The radix-3 pass, then the power-of-two transform of each third.
template <bool kHalfZero>
[[gnu::always_inline]] inline void clPairFft::RunForwardAll(double* re, double* im) const {
    if (!radix3_) {
        RunForward<kHalfZero>(re, im);
        return;
    }
    Radix3Forward<kHalfZero>(re, im, block_, tables_->radix3Twiddles.data());
    for (std::size_t start = 0; start < points_; start += block_)
        RunForward<false>(re + start, im + start);
}

template <bool kProduct>
[[gnu::always_inline]] inline void clPairFft::RunInverseAll(const Products& products, double* outRe,
                                                            double* outIm) const {
    for (std::size_t start = 0; start < points_; start += block_)
        RunInverse<kProduct>(products, start, outRe + start, outIm + start);
    if (radix3_) Radix3Inverse(outRe, outIm, block_, tables_->radix3Twiddles.data());
}

MP3_VECTOR_CLONES
void clPairFft::Forward(double* re, double* im) const {
    RunForwardAll<false>(re, im);
}

MP3_VECTOR_CLONES
void clPairFft::ForwardHalfZero(double* re, double* im) const {
    RunForwardAll<true>(re, im);
}

// Mirror of RunForward, on the points from `offset` on. With kProduct set, each group is first
// the sum of the products, written to (outRe, outIm), while it is loaded anyway.
template <bool kProduct>
[[gnu::always_inline]] inline void clPairFft::RunInverse(const Products& products,
                                                         std::size_t offset, double* outRe,
                                                         double* outIm) const {
    const std::size_t n = block_;
    const std::size_t below = radix2First_ ? n / 2 : n / 4;
    const std::size_t group = std::min(kChunkPoints, n);
    for (std::size_t start = 0; start < n; start += group) {
        double* gRe = outRe + start;
        double* gIm = outIm + start;
        if constexpr (kProduct) {
            // The sum of the products as it is formed, with no round trip through memory.
            const std::size_t at = offset + start;
            LastPassFrom<false>(
                [&](std::size_t i)
                    __attribute__((always_inline)) { return ProductsAt(products, at, i); },
                gRe, gIm, group);
        } else {
            LastPass<false>(gRe, gIm, group);
        }
        std::size_t length = 16;
        for (; length <= group && length <= below; length *= 4)
            Pass<false, false>(gRe, gIm, group, length, Twiddles(length));
        for (; length <= below; length *= 4) {
            const std::size_t end = start + group;
            if (end % length == 0)
                Pass<false, false>(outRe + end - length, outIm + end - length, length, length,
                                   Twiddles(length));
        }
    }
    if (radix2First_) {
        Radix2Pass<false, false>(outRe, outIm, n, Twiddles(n));
    } else {
        Pass<false, false>(outRe, outIm, n, n, Twiddles(n));
    }
}

MP3_VECTOR_CLONES
void clPairFft::Inverse(double* re, double* im) const {
    RunInverseAll<false>(Products{}, re, im);
}

MP3_VECTOR_CLONES
void clPairFft::MultiplyInverse(const double* re, const double* im, const double* factorRe,
                                const double* factorIm, double* outRe, double* outIm) const {
    RunInverseAll<true>(Products{1, {re}, {im}, {factorRe}, {factorIm}}, outRe, outIm);
}

MP3_VECTOR_CLONES
void clPairFft::MultiplySumInverse(const Products& products, double* outRe, double* outIm) const {
    RunInverseAll<true>(products, outRe, outIm);
}

// Forward, product and inverse in one walk: each group of points goes through its last forward
// passes, the product and its first inverse passes while it sits in the first-level cache, and
// each block below the opening pass is finished before the next one is touched.
MP3_VECTOR_CLONES
void clPairFft::ConvolveHalfZero(double* re, double* im, const double* factorRe,
                                 const double* factorIm) const {
    if (radix3_) {
        RunForwardAll<true>(re, im);
        RunInverseAll<true>(Products{1, {re}, {im}, {factorRe}, {factorIm}}, re, im);
        return;
    }
    const std::size_t n = points_;
    std::size_t below = n;
    if (radix2First_) {
        Radix2Pass<true, true>(re, im, n, Twiddles(n));
        below /= 2;
    } else {
        Pass<true, true>(re, im, n, n, Twiddles(n));
        below /= 4;
    }
    const std::size_t group = std::min(kChunkPoints, n);
    for (std::size_t start = 0; start < n; start += group) {
        double* gRe = re + start;
        double* gIm = im + start;
        std::size_t length = below;
        for (; length > group; length /= 4) {
            if (start % length == 0) Pass<true, false>(gRe, gIm, length, length, Twiddles(length));
        }
        for (; length >= 16; length /= 4)
            Pass<true, false>(gRe, gIm, group, length, Twiddles(length));
        LastPass<true>(gRe, gIm, group);
        for (std::size_t i = 0; i < group; i += 4) {
            Store(gRe, gIm, i, Mul(Load(gRe, gIm, i), Load(factorRe + start, factorIm + start, i)));
        }
        LastPass<false>(gRe, gIm, group);
        for (length = 16; length <= group && length <= below; length *= 4) {
            Pass<false, false>(gRe, gIm, group, length, Twiddles(length));
        }
        for (; length <= below; length *= 4) {
            const std::size_t end = start + group;
            if (end % length == 0)
                Pass<false, false>(re + end - length, im + end - length, length, length,
                                   Twiddles(length));
        }
    }
    if (radix2First_) {
        Radix2Pass<false, false>(re, im, n, Twiddles(n));
    } else {
        Pass<false, false>(re, im, n, n, Twiddles(n));
    }
}

MP3_VECTOR_CLONES
void clPairFft::Multiply(double* re, double* im, const double* factorRe,
                         const double* factorIm) const {
    for (std::size_t i = 0; i < points_; i += 4) {
        Store(re, im, i, Mul(Load(re, im, i), Load(factorRe, factorIm, i)));
    }
}
