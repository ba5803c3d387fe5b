#pragma once

// Fast convolution with the long filter of the rate converter, one FFT block at a time.
//
// Conventions: N is the FFT size in real values; a block holds N/2 input samples followed by
// N/2 zeros, and comes back as the N samples of its linear convolution with the filter. Two
// channels travel together as the real and imaginary parts of one complex block (two planes of
// N doubles, one per channel): the filter is real, so the two never mix, and one complex
// transform of N points replaces two real ones plus their packing steps.

#include <vector>

#include "audio/resampler_pair_fft.h"

class clFftConvolver {
  public:
    // filter: N values, the filter from index 0 scaled by 2 / N, zero beyond its length.
    void Prepare(const std::vector<double>& filter);
    void Release();

    // In place on N doubles of one channel.
    void ConvolveSingle(double* block);
    // In place on two planes of N doubles; the second half of each is taken as zeros without
    // being read.
    void ConvolvePair(double* first, double* second) const;

    int Size() const { return size_; }
    // The filter's packed real spectrum (the real FFT's layout).
    const std::vector<double>& Spectrum() const { return spectrum_; }

  private:
    int size_ = 0;
    std::vector<double> spectrum_;
    std::vector<int> realWork_;
    std::vector<double> realTable_;
    clPairFft pairFft_;
    std::vector<double> pairSpectrumRe_, pairSpectrumIm_;  // in the pair transform's own order
};
