#pragma once

// The complex transform behind the rate converter's two-channel fast convolution.
//
// Conventions: `points` complex values in split form, the real parts in one array and the
// imaginary parts in another (for the converter: one channel each). The spectrum comes out in
// an order of the transform's own; it is only ever multiplied bin by bin with a spectrum made by
// the same forward transform and sent back through the inverse, so the order never matters.
// Forward then inverse multiplies by `points`. Sizes are powers of two from 16 up.

#include <cstddef>
#include <vector>

class clPairFft {
  public:
    void Prepare(std::size_t points);
    std::size_t Points() const { return points_; }

    void Forward(double* re, double* im) const;
    // As Forward when the second half of both arrays is zero; that half is not read.
    void ForwardHalfZero(double* re, double* im) const;
    void Inverse(double* re, double* im) const;
    // ForwardHalfZero, Multiply and Inverse in one, with better use of the caches.
    void ConvolveHalfZero(double* re, double* im, const double* factorRe,
                          const double* factorIm) const;
    // (re, im) *= (factorRe, factorIm), bin by bin.
    void Multiply(double* re, double* im, const double* factorRe, const double* factorIm) const;

  private:
    template <bool kHalfZero>
    void RunForward(double* re, double* im) const;
    // Twiddles e^(-2 pi i j / length) for j < length / 4 of the radix-4 pass of that length, or
    // j < length / 2 for the radix-2 pass that opens odd powers of two: real parts, then imaginary.
    const double* Twiddles(std::size_t length) const;

    std::size_t points_ = 0;
    bool radix2First_ = false;
    std::vector<std::vector<double>> twiddles_;  // indexed by log2 of the pass length
};
