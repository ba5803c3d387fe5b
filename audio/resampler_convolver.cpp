#include "audio/resampler_convolver.h"

#include "audio/real_fft.h"

void clFftConvolver::Prepare(const std::vector<double>& filter) {
    size_ = static_cast<int>(filter.size());
    spectrum_ = filter;
    realWork_.assign(RealFftWorkAreaSize(size_), 0);
    realTable_.assign(RealFftTableSize(size_), 0.0);
    RealFft(size_, 1, spectrum_.data(), realWork_.data(), realTable_.data());
}

void clFftConvolver::Release() {
    *this = clFftConvolver{};
}
