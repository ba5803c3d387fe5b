/*
 * Sets up the split-form complex transform and hands its passes to the kernels from
 * ResamplerKernels(). Prepare works out how a size divides into an optional radix-3 pass, an
 * optional opening radix-2 pass and radix-4 passes, fetches the shared factor tables and records
 * it all in shape_. Every transform call passes that shape on, so Prepare has to come first. The
 * tables are kept in a small process-wide list guarded by a mutex.
 */
#include "audio/resample/resampler_pair_fft.h"

#include "audio/resample/kernel_table.h"
#include "audio/resample/turn_table.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace {

// Counts trailing zero bits, which is the logarithm only for a power of two (4096 gives 12); zero
// has no defined result.
std::size_t Log2(std::size_t value) {
    return static_cast<std::size_t>(__builtin_ctzll(value));
}

// e^(-2 pi i m / length) for m below `most`: a direct cos and sin per factor took most of a
// process's first set-up of a size (3.9 ms for the 196608-point tables).
TurnTable TurnsOf(std::size_t length, std::size_t most) {
    return TurnTable(2.0L * std::numbers::pi_v<long double> / static_cast<long double>(length),
                     most);
}

// The sine is negated because the forward transform turns by negative angles.
void Factor(const TurnTable& turns, std::size_t m, double& re, double& im) {
    re = turns.Cos(m);
    im = -turns.Sin(m);
}

}  // namespace

void clPairFft::Prepare(std::size_t points) {
    points_ = points;
    radix3_ = points % 3 == 0;
    block_ = radix3_ ? points / 3 : points;
    // Radix-4 passes use up two powers of two each, so an odd exponent needs one radix-2 pass: 96
    // points give a block of 32 = 2^5 and set this, 48 give 16 = 2^4 and do not.
    radix2First_ = Log2(block_) % 2 != 0;
    tables_ = SharedTables(points);
    // The shape holds bare pointers into the tables, so tables_ must be set first and kept; that
    // share also keeps them alive after the list drops their size.
    shape_ = Shape{points_,
                   block_,
                   radix3_,
                   radix2First_,
                   tables_->twiddles.data(),
                   tables_->radix3Twiddles.data()};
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
    // Built with the lock released, so other threads can fetch their sizes meanwhile. Two threads
    // missing the same size may both build and append it; the contents are equal and lookups
    // return the earlier entry.
    std::shared_ptr<const Tables> made = MakeTables(points);
    const std::lock_guard<std::mutex> lock(mutex);
    // Drops the entry added longest ago, however recently it was used.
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
        // The largest index read is powers x (count - 1), so count x powers turns cover the
        // squares and cubes as well.
        const TurnTable turns = TurnsOf(length, count * powers);
        for (std::size_t p = 1; p <= powers; ++p) {
            double* part = table.data() + 2 * count * (p - 1);
            for (std::size_t j = 0; j < count; ++j) Factor(turns, p * j, part[j], part[count + j]);
        }
    };
    std::size_t length = block;
    if (Log2(block) % 2 != 0) {
        fill(block, block / 2, 1);
        length /= 2;
    }
    // Continues from what the radix-2 pass leaves, down to 16; a length of 4 gets no table. A
    // block of 8192 = 2^13 fills 8192 with one power, then 4096, 1024, 256, 64 and 16 with three
    // each. Slots for lengths not visited stay empty.
    for (; length >= 16; length /= 4)
        fill(length, length / 4, length <= kStoredPowersLength ? 3 : 1);
    if (!radix3) return tables;
    // Two powers of `block` factors, each with real and imaginary parts, make 4 x block doubles.
    tables->radix3Twiddles.resize(4 * block);
    const TurnTable turns = TurnsOf(points, 2 * block);
    for (std::size_t p = 1; p <= 2; ++p) {
        double* part = tables->radix3Twiddles.data() + 2 * block * (p - 1);
        for (std::size_t j = 0; j < block; ++j) Factor(turns, p * j, part[j], part[block + j]);
    }
    return tables;
}

void clPairFft::Forward(double* re, double* im) const {
    ResamplerKernels().pairForward(shape_, re, im);
}

void clPairFft::ForwardHalfZero(double* re, double* im) const {
    ResamplerKernels().pairForwardHalfZero(shape_, re, im);
}

void clPairFft::ForwardFilled(double* re, double* im, std::size_t filled) const {
    ResamplerKernels().pairForwardFilled(shape_, re, im, filled);
}

void clPairFft::Inverse(double* re, double* im) const {
    ResamplerKernels().pairInverse(shape_, re, im);
}

void clPairFft::ConvolveHalfZero(double* re, double* im, const double* factorRe,
                                 const double* factorIm) const {
    ResamplerKernels().pairConvolveHalfZero(shape_, re, im, factorRe, factorIm);
}

// No scaling is done here: clSplitConvolver::MakeFilter divides the taps by the point count
// beforehand, which cancels the gain of the round trip.
void clPairFft::MultiplyInverse(const double* re, const double* im, const double* factorRe,
                                const double* factorIm, double* outRe, double* outIm) const {
    ResamplerKernels().pairMultiplyInverse(shape_, re, im, factorRe, factorIm, outRe, outIm);
}

// Summing the products as spectra lets several streams share one inverse transform; `count` must
// be set along with that many pointers in each array.
void clPairFft::MultiplySumInverse(const Products& products, double* outRe, double* outIm) const {
    ResamplerKernels().pairMultiplySumInverse(shape_, products, outRe, outIm);
}

void clPairFft::Multiply(double* re, double* im, const double* factorRe,
                         const double* factorIm) const {
    ResamplerKernels().pairMultiply(shape_, re, im, factorRe, factorIm);
}
