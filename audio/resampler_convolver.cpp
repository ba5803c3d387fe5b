#include "audio/resampler_convolver.h"

#include "audio/real_fft.h"

void clFftConvolver::Prepare(const std::vector<double>& filter) {
    size_ = static_cast<int>(filter.size());
    const auto points = static_cast<std::size_t>(size_);
    spectrum_ = filter;
    realWork_.assign(RealFftWorkAreaSize(size_), 0);
    realTable_.assign(RealFftTableSize(size_), 0.0);
    RealFft(size_, 1, spectrum_.data(), realWork_.data(), realTable_.data());

    // The complex path's inverse returns N times the data where the real one returns N / 2.
    pairFft_.Prepare(points);
    pairSpectrumRe_.resize(points);
    pairSpectrumIm_.assign(points, 0.0);
    for (std::size_t i = 0; i < points; ++i) pairSpectrumRe_[i] = 0.5 * filter[i];
    pairFft_.Forward(pairSpectrumRe_.data(), pairSpectrumIm_.data());
}

void clFftConvolver::Release() {
    *this = clFftConvolver{};
}

void clFftConvolver::ConvolveSingle(double* block) {
    RealFft(size_, 1, block, realWork_.data(), realTable_.data());
    const double* h = spectrum_.data();
    block[0] *= h[0];
    block[1] *= h[1];
    for (int k = 1; k < size_ / 2; ++k) {
        const double re = block[2 * k] * h[2 * k] - block[2 * k + 1] * h[2 * k + 1];
        const double im = block[2 * k] * h[2 * k + 1] + block[2 * k + 1] * h[2 * k];
        block[2 * k] = re;
        block[2 * k + 1] = im;
    }
    RealFft(size_, -1, block, realWork_.data(), realTable_.data());
}

void clFftConvolver::ConvolvePair(double* first, double* second) const {
    pairFft_.ConvolveHalfZero(first, second, pairSpectrumRe_.data(), pairSpectrumIm_.data());
}
