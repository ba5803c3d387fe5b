#pragma once

// In-place Fourier transforms for the rate converter's fast convolution.
//
// Conventions: RealFft counts real doubles (n); the complex transforms count complex points,
// stored as interleaved (re, im) doubles. Nothing here allocates: the caller owns the data and the
// tables. Sizes are powers of two.
//
// RealFft's packed spectrum: element 0 is bin 0 (DC), element 1 is bin n/2 (Nyquist), and for
// 0 < k < n/2 elements 2k and 2k+1 are the real and imaginary parts of bin k. The forward
// transform uses e^(-2 pi i jk/n); forward then inverse multiplies the data by n/2.

#include <cstddef>

// Work-area entries (ints) and table entries (doubles) that RealFft needs for n reals.
int RealFftWorkAreaSize(int n);
int RealFftTableSize(int n);

// direction +1 forward, -1 inverse. workArea[0] must be 0 before the first call; the tables are
// built on first use and rebuilt when a call asks for a larger n than they hold.
void RealFft(int n, int direction, double* data, int* workArea, double* table);

// Twiddles for complex transforms of up to `points` points: e^(-2 pi i j/points) for
// j < points/4, as points/2 doubles.
void FillComplexFftTwiddles(double* twiddles, std::size_t points);

// Forward transform from natural order to bit-reversed order, and the inverse from bit-reversed
// order back to natural order (unscaled: the pair multiplies by `points`). Used as a pair the
// spectrum's order never matters, so a convolution needs no reordering pass. The twiddles are
// those of FillComplexFftTwiddles for tablePoints >= points.
void ComplexFftForwardBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints);
void ComplexFftInverseBitReversed(double* data, std::size_t points, const double* twiddles,
                                  std::size_t tablePoints);

// Reorders `points` complex values between natural and bit-reversed order (its own inverse).
void BitReversePermute(double* data, std::size_t points);
