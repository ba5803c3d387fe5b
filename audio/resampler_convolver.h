#pragma once

// Fast convolution with the long filter of the rate converter, one FFT block at a time.
//
// Conventions: N is the FFT size in real values; a block holds N/2 input samples followed by
// N/2 zeros, and comes back as the N samples of its linear convolution with the filter. Two
// channels travel together as the real and imaginary parts of one complex block (interleaved,
// 2N doubles): the filter is real, so the two never mix, and one complex transform of N points
// replaces two real ones plus their packing steps.

#include <vector>

class clFftConvolver {
  public:
    // filter: N values, the filter from index 0 scaled by 2 / N, zero beyond its length.
    void Prepare(const std::vector<double>& filter);
    void Release();

    // In place on N doubles of one channel.
    void ConvolveSingle(double* block);
    // In place on N interleaved (first channel, second channel) pairs; the second half of the
    // block is taken as zeros without being read.
    void ConvolvePair(double* block) const;

    int Size() const { return size_; }
    // The filter's packed real spectrum (the real FFT's layout).
    const std::vector<double>& Spectrum() const { return spectrum_; }

  private:
    int size_ = 0;
    std::vector<double> spectrum_;
    std::vector<int> realWork_;
    std::vector<double> realTable_;
    std::vector<double> pairSpectrum_;  // N complex bins in bit-reversed order
    std::vector<double> pairTwiddles_;
};
