/*
 * Pads or cuts a copy of the filter to N values and transforms it in place, with work areas made
 * per call.
 */
#include "audio/resampler_convolver.h"

#include "audio/real_fft.h"

std::vector<double> clFftConvolver::Spectrum(const std::vector<double>& filter) const {
    std::vector<double> spectrum = filter;
    spectrum.resize(static_cast<std::size_t>(size_), 0.0);
    std::vector<int> work(RealFftWorkAreaSize(size_), 0);
    std::vector<double> table(RealFftTableSize(size_), 0.0);
    RealFft(size_, 1, spectrum.data(), work.data(), table.data());
    return spectrum;
}
