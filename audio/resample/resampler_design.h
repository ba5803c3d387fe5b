#pragma once

// The filters of the two-stage rate converter: a short polyphase stage and a long FIR stage
// applied by FFT. Up-sampling interpolates first (input -> O x output rate) and filters by FFT,
// keeping every O-th sample; down-sampling zero-stuffs the input by O, filters by FFT and then
// decimates through the polyphase stage. Both filters are Kaiser-windowed sincs for 170 dB.
//
// Conventions: rates in Hz; lengths and taps count coefficients; table entries of the polyphase
// stages are indexed [phase * taps + tap]. The "step" tables count samples of the interleaved
// history for up-sampling and frames of the decimation input for down-sampling.

#include <cstdint>
#include <vector>

inline constexpr double kResamplerAttenuationDb = 170.0;
// (A - 7.95) / 14.36 for A = 170 dB: filter length x transition width / rate.
inline constexpr double kResamplerLengthFactor = (kResamplerAttenuationDb - 7.95) / 14.36;
// Transition width the long stage must stay below.
inline constexpr double kResamplerMaxTransitionHz = 100.0;

double KaiserBeta(double attenuationDb);
// Modified Bessel function of order 0 to full double precision: its power series, summed until
// a term no longer changes the sum.
double BesselI0(double x);

// Coefficients h(-(L-1)/2) .. h((L-1)/2) of a low-pass of odd length L at `rate` with cut-off
// `cutoff`, scaled by `gain`.
std::vector<double> KaiserLowPass(int length, double rate, double cutoff, double gain, double beta);

// The full convolution of two filters, shorter.size() <= longer.size(), neither empty: each
// output sums shorter[k] x longer[n - k] for k = 0, 1, ... in turn, the same on every CPU.
std::vector<double> ConvolveFilters(const std::vector<double>& shorter,
                                    const std::vector<double>& longer);

struct PolyphaseTable {
    int phases = 0;
    int taps = 0;
    std::vector<double> coefficients;  // phases * taps; cells no coefficient reaches hold 0
    std::vector<double> doubled;       // each coefficient twice, for two channels per vector
    std::vector<int> order;            // phase to use for each output of a cycle
    std::vector<int> step;             // input advance after each output of a cycle

    double At(int phase, int tap) const {
        return coefficients[static_cast<std::size_t>(phase) * taps + tap];
    }
};

// Fills `doubled` from `coefficients`.
void Double(PolyphaseTable& table);
// Coefficient k = i + (L - 1) / 2 goes to phase k mod P, tap k / P.
PolyphaseTable MakePolyphaseTable(const std::vector<double>& filter, int phases);

struct ResamplerDesign {
    bool up = false;
    std::int64_t g = 0;       // greatest common divisor of the rates
    int oversampling = 1;     // O
    std::int64_t rate1 = 0;   // R1
    std::int64_t rate2 = 0;   // R2
    int polyphaseLength = 0;  // L1 (up) or L2 (down)
    int fftLength = 0;        // M
    int fftSize = 0;          // N
    double fftCutoff = 0;
    double polyphaseCutoff = 0;
    double delayFrames = 0;  // output frames of group delay, before truncation
    PolyphaseTable polyphase;
    std::vector<double> fftFilter;  // N values before the transform: h(i) x 2 / N from index 0
};

// False when the ratio has no oversampling factor or an internal rate passes 32 bits. Equal
// rates are not a design; callers pass them through.
bool DesignResampler(std::int32_t inputRate, std::int32_t outputRate, int channels,
                     ResamplerDesign& design);
