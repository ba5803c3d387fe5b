#pragma once

// The long filter of the rate converter as designed: its packed real spectrum, made with the
// real FFT. The converter applies the filter through the split engine
// (resampler_split_convolver.h), which works at 1 / O of the filter's rate; this spectrum is the
// reference form the design states, made only when asked for, since streaming never reads it
// and a transform of the whole size was a good part of a setup.
//
// Conventions: N is the FFT size in real values; the filter holds N values, scaled by 2 / N.

#include <vector>

class clFftConvolver {
  public:
    // size: N, the length of the filter the spectrum is made from.
    void Prepare(int size) { size_ = size; }
    void Release() { size_ = 0; }

    int Size() const { return size_; }
    // The packed real spectrum (the real FFT's layout) of `filter`: N values, the filter from
    // index 0 scaled by 2 / N, zero beyond its length.
    std::vector<double> Spectrum(const std::vector<double>& filter) const;

  private:
    int size_ = 0;
};
