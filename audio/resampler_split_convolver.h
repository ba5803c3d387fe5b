#pragma once

// The long filter of the rate converter applied to an input that carries O - 1 zeros after each
// sample (down-sampling), without transforming the zeros.
//
// With the filter's phases h_r[k] = h[kO + r], the output at position s + mO + r, s being where
// the first input sample sits, is (h_r * x)[m] for the compact input x. So one forward transform
// of x and, per phase, one product and one inverse transform replace the two transforms of the
// stuffed block, all at about 1 / O of its length (sizes of three times a power of two keep
// that so for O = 3).
//
// Conventions: counts are samples per channel. Two channels travel together as one complex
// block, as in resampler_convolver.h; a single channel leaves the second part zero. The output is
// interleaved by the channel count of the block, one or two.

#include <cstddef>
#include <vector>

#include "audio/resampler_pair_fft.h"

class clSplitConvolver {
  public:
    // taps: the filter from index 0; factor: O, at least 2; inputs: the most input samples of
    // one block; length: the output positions each block fills.
    void Prepare(const std::vector<double>& taps, int factor, std::size_t inputs,
                 std::size_t length);
    void Release();

    std::size_t Points() const { return fft_.Points(); }

    // Positions 0 .. length - 1 of the linear convolution of the stuffed block, whose sample j is
    // first[j * stride] (and second[j * stride]) at position start + j O, into out[position *
    // channels + channel]. `second` is null for a single channel; start is below O.
    void Convolve(const double* first, const double* second, std::size_t stride, std::size_t count,
                  std::size_t start, double* out);

  private:
    template <int kChannels>
    void Interleave(std::size_t start, double* out) const;

    int factor_ = 0;
    std::size_t length_ = 0;
    std::size_t plane_ = 0;  // doubles from a real part to its imaginary part
    clPairFft fft_;
    std::vector<double> spectra_;  // per phase: real plane, imaginary plane
    std::vector<double> input_;    // the compact block and then its spectrum
    std::vector<double> phases_;   // per phase: its part of the result, as the spectra
};
