#pragma once

// The long filter of the rate converter as designed: its packed real spectrum, made once with
// the real FFT. The converter applies the filter through the split engine
// (resampler_split_convolver.h), which works at 1 / O of the filter's rate; this spectrum is the
// reference form the design states.
//
// Conventions: N is the FFT size in real values; the filter holds N values, scaled by 2 / N.

#include <vector>

class clFftConvolver {
  public:
    // filter: N values, the filter from index 0 scaled by 2 / N, zero beyond its length.
    void Prepare(const std::vector<double>& filter);
    void Release();

    int Size() const { return size_; }
    // The filter's packed real spectrum (the real FFT's layout).
    const std::vector<double>& Spectrum() const { return spectrum_; }

  private:
    int size_ = 0;
    std::vector<double> spectrum_;
    std::vector<int> realWork_;
    std::vector<double> realTable_;
};
