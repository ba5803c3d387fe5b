#pragma once

// The complex transform behind the rate converter's two-channel fast convolution.
//
// Conventions: `points` complex values in split form, the real parts in one array and the
// imaginary parts in another (for the converter: one channel each). The spectrum comes out in
// an order of the transform's own; it is only ever multiplied bin by bin with a spectrum made by
// the same forward transform and sent back through the inverse, so the order never matters.
// Forward then inverse multiplies by `points`. Sizes are powers of two from 16 up, or three
// times those.

#include <cstddef>
#include <memory>
#include <vector>

#include "audio/cache_line_storage.h"

class clPairFft {
  public:
    // Spectra and their factors, for a sum of bin-by-bin products: one per phase stream of the
    // long filter, up to the largest whole factor between the converter's usual rates
    // (192000 / 8000).
    struct Products {
        static constexpr std::size_t kMost = 24;
        std::size_t count = 0;
        const double* re[kMost] = {};
        const double* im[kMost] = {};
        const double* factorRe[kMost] = {};
        const double* factorIm[kMost] = {};
    };

    // What the transform's kernels read: the sizes and the shared factors.
    struct Shape {
        std::size_t points = 0;
        std::size_t block = 0;  // the power-of-two transform's size: all points, or a third
        bool radix3 = false;
        bool radix2First = false;
        const AlignedDoubles* twiddles = nullptr;  // indexed by log2 of the pass length
        const double* radix3Twiddles = nullptr;
    };
    // Passes up to this length read the squares and cubes of their twiddles from the table;
    // longer ones compute them, because tables that size would crowd the data out of the caches.
    static constexpr std::size_t kStoredPowersLength = 4096;
    // Thirds up to this many points run the radix-3 pass together with their opening pass. On
    // longer thirds the joined pass's twelve streams, a power of two apart, fall into the same
    // cache sets and measured up to three times slower than the two passes apart, so those sizes
    // pay a pass over all points more than their powers of two.
    static constexpr std::size_t kMostFusedThird = 2048;

    void Prepare(std::size_t points);
    std::size_t Points() const { return points_; }

    void Forward(double* re, double* im) const;
    // As Forward when the second half of both arrays is zero; that half is not read.
    void ForwardHalfZero(double* re, double* im) const;
    // As Forward when the points from `filled` (a multiple of eight) on are zeros; those are
    // neither read nor need to be cleared, which saves the longest transforms a pass over them.
    void ForwardFilled(double* re, double* im, std::size_t filled) const;
    void Inverse(double* re, double* im) const;
    // ForwardHalfZero, Multiply and Inverse in one, with better use of the caches.
    void ConvolveHalfZero(double* re, double* im, const double* factorRe,
                          const double* factorIm) const;
    // Inverse of (re, im) x (factorRe, factorIm) into (outRe, outIm); the inputs stay as they are.
    void MultiplyInverse(const double* re, const double* im, const double* factorRe,
                         const double* factorIm, double* outRe, double* outIm) const;
    // Inverse of the sum of the products (1 to kMost of them) into (outRe, outIm).
    void MultiplySumInverse(const Products& products, double* outRe, double* outIm) const;
    // (re, im) *= (factorRe, factorIm), bin by bin.
    void Multiply(double* re, double* im, const double* factorRe, const double* factorIm) const;

  private:
    // The factors of one size, made once per process and shared: never changed once made.
    // Twiddles e^(-2 pi i j / length) for j < length / 4 of the radix-4 pass of that length, or
    // j < length / 2 for the radix-2 pass that opens odd powers of two: real parts, then
    // imaginary.
    struct Tables {
        std::vector<AlignedDoubles> twiddles;  // indexed by log2 of the pass length
        AlignedDoubles radix3Twiddles;         // w^j, then w^2j, for the radix-3 pass
    };
    static std::shared_ptr<const Tables> SharedTables(std::size_t points);
    static std::shared_ptr<const Tables> MakeTables(std::size_t points);

    std::size_t points_ = 0;
    std::size_t block_ = 0;  // the power-of-two transform's size: all points, or a third
    bool radix3_ = false;
    bool radix2First_ = false;
    std::shared_ptr<const Tables> tables_;
    Shape shape_;  // points into *tables_, which copies share
};
