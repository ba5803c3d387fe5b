/*
 * Computes both filters of the two-stage converter for a rate pair, with the tables that lead the
 * polyphase stage through its phases. DesignResampler clears the result, finds the common divisor
 * and passes on to the up or the down branch. Each branch settles O before any filter, because the
 * lengths, cut-offs and tables follow from it. Both take their coefficients from KaiserLowPass,
 * then deal the short filter out into phases and pad and scale the long one for the FFT. Nothing
 * is kept between calls.
 */
#include "audio/resample/resampler_design.h"

#include "audio/resample/kernel_table.h"
#include "audio/resample/turn_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

// Kaiser's empirical fit of window shape to stop-band attenuation. At 21 dB or less, beta 0 gives
// a rectangular window; the 170 dB used here give 0.1102 x 161.3, about 17.78.
double KaiserBeta(double attenuationDb) {
    if (attenuationDb <= 21.0) return 0.0;
    if (attenuationDb <= 50.0) {
        return 0.5842 * std::pow(attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
    }
    return 0.1102 * (attenuationDb - 8.7);
}

namespace {

// Term k of the series is term k - 1 times (x / 2)^2 / k^2. The series' terms grow until k
// passes x / 2 and then fall ever faster, so once one no longer changes the sum, none after it
// does. The window's 170 dB need every digit: cut at 16 terms, the series misses a part in 700
// of its sum at the window's own beta, and the long filters reach only about 124 dB.
double TermRatio(int k) {
    const double square = static_cast<double>(k) * static_cast<double>(k);
    return 1.0 / square;
}

// Takes (x / 2)^2, not x. For x = 2 the argument is 1 and the terms run 1, 1, 1/4, 1/36, so the
// sum passes 2.25 and 2.2778 on its way to the limit.
double BesselI0Series(double quarterSquare) {
    double sum = 1.0, term = 1.0;
    for (int k = 1;; ++k) {
        term = term * (quarterSquare * TermRatio(k));
        const double next = sum + term;
        if (next == sum) return sum;
        sum = next;
    }
}

// The window at `count` points: I0(beta sqrt(edge[j])) / I0(beta). The series runs for many
// points at once in vector registers; every point's sum is the one BesselI0 gives, the same
// operations in the same order.
void KaiserWindow(const double* edge, std::size_t count, double beta, double* window) {
    const double scale = 1.0 / BesselI0(beta);
    std::vector<double> quarters(count);
    for (std::size_t j = 0; j < count; ++j) {
        // The clamp keeps an edge value that rounding left just below zero from turning the root
        // into NaN.
        const double half = beta * std::sqrt(std::max(edge[j], 0.0)) / 2.0;
        quarters[j] = half * half;
    }
    ResamplerKernels().kaiserSeries(quarters.data(), count, window);
    for (std::size_t j = 0; j < count; ++j) window[j] *= scale;
}

}  // namespace

double BesselI0(double x) {
    const double half = x / 2.0;
    return BesselI0Series(half * half);
}

std::vector<double> KaiserLowPass(int length, double rate, double cutoff, double gain,
                                  double beta) {
    // The length must be odd, so that one tap sits at the centre, index (length - 1) / 2, with
    // equally many on each side.
    std::vector<double> filter(length);
    const int half = (length - 1) / 2;
    const double span = static_cast<double>(length - 1) * (length - 1);
    // The formula is even in i (sin is odd, so sin(x) / x is even): one half serves both.
    std::vector<double> edge(static_cast<std::size_t>(half) + 1);
    // Falls from 1 at the centre to 0 at the last tap: length 5 gives 1, 0.75, 0. A single tap has
    // a span of 0, and the test avoids 0 / 0.
    for (int i = 0; i <= half; ++i)
        edge[i] = span > 0 ? 1.0 - 4.0 * i * static_cast<double>(i) / span : 1.0;
    std::vector<double> window(edge.size());
    KaiserWindow(edge.data(), edge.size(), beta, window.data());
    // One sin per tap was a third of a long filter's design.
    const double step = 2.0 * std::numbers::pi * cutoff / rate;
    const TurnTable turns(2.0L * std::numbers::pi_v<long double> * cutoff / rate, edge.size());
    const double peak = gain * (2.0 * cutoff / rate);
    // The centre is set apart because sin(x) / x would divide by zero there; its limit is 1.
    filter[half] = peak * window[0];
    for (int i = 1; i <= half; ++i) {
        const double sinc =
            turns.Sin(static_cast<std::size_t>(i)) / (static_cast<double>(i) * step);
        filter[half + i] = filter[half - i] = peak * sinc * window[i];
    }
    return filter;
}

std::vector<double> ConvolveFilters(const std::vector<double>& shorter,
                                    const std::vector<double>& longer) {
    // Lengths 3 and 5 give 7 outputs. An empty filter would break this size.
    std::vector<double> out(shorter.size() + longer.size() - 1);
    ResamplerKernels().convolveFilters(shorter.data(), shorter.size(), longer.data(),
                                       longer.size(), out.data());
    return out;
}

void Double(PolyphaseTable& table) {
    // Coefficients a, b become a, a, b, b. This is a copy, so it has to be redone whenever the
    // coefficients change.
    table.doubled.resize(2 * table.coefficients.size());
    for (std::size_t i = 0; i < table.coefficients.size(); ++i) {
        table.doubled[2 * i] = table.doubled[2 * i + 1] = table.coefficients[i];
    }
}

PolyphaseTable MakePolyphaseTable(const std::vector<double>& filter, int phases) {
    PolyphaseTable table;
    const int length = static_cast<int>(filter.size());
    table.phases = phases;
    // The extra tap makes room for a remainder. With 7 coefficients and 3 phases there are 3 taps:
    // coefficient 6 lands in phase 0, tap 2, and the other two phases keep a 0 there. When the
    // length divides evenly, the whole last tap is 0.
    table.taps = length / phases + 1;
    table.coefficients.assign(static_cast<std::size_t>(phases) * table.taps, 0.0);
    for (int k = 0; k < length; ++k) {
        table.coefficients[static_cast<std::size_t>(k % phases) * table.taps + k / phases] =
            filter[k];
    }
    Double(table);
    return table;
}

namespace {

constexpr std::int64_t kMaxRate = std::numeric_limits<std::int32_t>::max();
constexpr int kFftBlock = 16384;

// O from the reduced side of the ratio: 1, 2 when even, 3 when divisible by 3, else none (0).
int OversamplingFor(std::int64_t reduced) {
    if (reduced == 1) return 1;
    if (reduced % 2 == 0) return 2;
    // Even values are taken first, so 6 gives 2. From 44100 to 48000 Hz the reduced side is 147,
    // which gives 3.
    if (reduced % 3 == 0) return 3;
    return 0;
}

int OddLength(double rate, double transition) {
    // Truncated, then made odd for KaiserLowPass. A rate of 7056000 Hz with a transition of 49950
    // Hz gives 1595 taps.
    int length = static_cast<int>(rate / transition * kResamplerLengthFactor + 1.0);
    if (length % 2 == 0) ++length;
    return length;
}

// M = 16384 k - 1 for the first k in 1, 2, 4, ... whose transition at `rate` is below 100 Hz.
int LongLength(std::int64_t rate, double& transition) {
    for (std::int64_t k = 1;; k *= 2) {
        // Rewritten on each pass, so the caller gets the width that belongs to the returned
        // length. At 144000 Hz the first pass gives about 99.2 Hz and 16383 taps; at 192000 Hz it
        // gives about 132 Hz, so k becomes 2 and the length 32767.
        transition = static_cast<double>(rate) * kResamplerLengthFactor /
                     static_cast<double>(kFftBlock * k - 2);
        if (transition < kResamplerMaxTransitionHz) return static_cast<int>(kFftBlock * k - 1);
    }
}

int FftSizeFor(int length) {
    int power = 1;
    while (power < length) power *= 2;
    // Twice the power of two that holds the filter, leaving at least half the transform as zeros:
    // 16383 taps give 32768.
    return 2 * power;
}

// The long filter as the FFT stage wants it: N values, h(i) x 2 / N from index 0.
std::vector<double> LongFilter(int length, int size, double rate, double cutoff, double gain) {
    std::vector<double> h =
        KaiserLowPass(length, rate, cutoff, gain, KaiserBeta(kResamplerAttenuationDb));
    std::vector<double> filter(size, 0.0);
    for (int i = 0; i < length; ++i) filter[i] = h[i] * 2.0 / size;
    return filter;
}

bool DesignUp(std::int64_t fin, std::int64_t fout, int channels, ResamplerDesign& d) {
    d.up = true;
    // The least common multiple of the two rates, worked out in 64 bits so that the check below
    // sees the true value. From 44100 to 48000 Hz it is 147 x 48000 = 7056000.
    d.rate1 = (fin / d.g) * fout;
    if (d.rate1 > kMaxRate) return false;
    d.oversampling = OversamplingFor(d.rate1 / fout);
    if (d.oversampling == 0) return false;
    const std::int64_t o = d.oversampling;

    // The band between the input's half rate and half of O x the output rate is free for the short
    // filter's slope, with the cut-off in its middle. With O = 3 and 44100 to 48000 Hz it is 72000
    // - 22050 = 49950 wide, and the cut-off is 47025 Hz.
    const std::int64_t transition = (o * fout) / 2 - fin / 2;
    d.polyphaseCutoff = static_cast<double>(transition) * 0.5 + static_cast<double>(fin / 2);
    d.polyphaseLength = OddLength(static_cast<double>(d.rate1), static_cast<double>(transition));
    const int phases = static_cast<int>(d.rate1 / fin);
    // Each output uses one phase, that is one coefficient in `phases`, so the gain of `phases`
    // brings the level back to one.
    const std::vector<double> h =
        KaiserLowPass(d.polyphaseLength, static_cast<double>(d.rate1), d.polyphaseCutoff,
                      static_cast<double>(phases), KaiserBeta(kResamplerAttenuationDb));
    d.polyphase = MakePolyphaseTable(h, phases);

    // The distance between two outputs on the rate1 grid. The division is exact, as O divides
    // rate1 / fout. In the example u = 49 with 160 phases and 480 entries.
    const std::int64_t u = d.rate1 / (o * fout);
    const std::size_t entries = static_cast<std::size_t>(phases) * o;
    d.polyphase.order.resize(entries);
    d.polyphase.step.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        // Each output moves the phase back by u, modulo the phase count: 0, 111, 62, 13, 124 in
        // the example.
        int order = phases - static_cast<int>((u * static_cast<std::int64_t>(i)) % phases);
        if (order == phases) order = 0;
        d.polyphase.order[i] = order;
        // A phase below u wraps at the next output, which then needs one new input frame: 13 - 49
        // wraps to 124. One frame is enough because u is smaller than the phase count. The 480
        // outputs take 147 frames.
        d.polyphase.step[i] = order < u ? channels : 0;
    }

    d.rate2 = o * fout;
    double longTransition = 0;
    d.fftLength = LongLength(d.rate2, longTransition);
    d.fftCutoff = static_cast<double>(fin / 2);
    d.fftSize = FftSizeFor(d.fftLength);
    d.fftFilter =
        LongFilter(d.fftLength, d.fftSize, static_cast<double>(d.rate2), d.fftCutoff, 1.0);
    // Half the long filter, divided by O to count output frames: 16383 x 0.5 / 3 = 2730.5.
    d.delayFrames = static_cast<double>(d.fftLength) * 0.5 / static_cast<double>(d.rate2 / fout);
    return true;
}

// With O = 1 the input rate is a whole multiple of the output rate, so a single tap of 1.0 passes
// one frame in every fin / fout: 96000 to 48000 Hz steps by 2.
void TrivialDecimation(std::int64_t fin, std::int64_t fout, ResamplerDesign& d) {
    d.polyphaseLength = 1;
    d.polyphase.phases = 1;
    d.polyphase.taps = 1;
    d.polyphase.coefficients = {1.0};
    Double(d.polyphase);
    d.polyphase.order = {0};
    d.polyphase.step = {static_cast<int>(fin / fout)};
}

bool DesignDown(std::int64_t fin, std::int64_t fout, ResamplerDesign& d) {
    d.up = false;
    d.oversampling = OversamplingFor(fout / d.g);
    if (d.oversampling == 0) return false;
    const std::int64_t o = d.oversampling;
    d.rate1 = o * fin;
    if (d.rate1 > kMaxRate) return false;

    double transition = 0;
    d.fftLength = LongLength(d.rate1, transition);
    // Puts the upper end of the transition at the output's half rate, so the slope does not reach
    // past it. For 44100 Hz and a width of 99.2 Hz the cut-off is about 22000.4 Hz.
    d.fftCutoff = (static_cast<double>(fout) - transition) / 2.0;
    d.fftSize = FftSizeFor(d.fftLength);
    // The gain equals O and makes up for the O - 1 zeros stuffed in after each input frame.
    d.fftFilter = LongFilter(d.fftLength, d.fftSize, static_cast<double>(d.rate1), d.fftCutoff,
                             static_cast<double>(d.rate1) / static_cast<double>(fin));

    d.rate2 = (fin / d.g) * fout;
    if (d.rate2 > kMaxRate) return false;
    if (o == 1) {
        TrivialDecimation(fin, fout, d);
    } else {
        const std::int64_t transition2 = d.rate1 / 2 - fin / 2;
        d.polyphaseCutoff = static_cast<double>(transition2) * 0.5 + static_cast<double>(fin / 2);
        d.polyphaseLength =
            OddLength(static_cast<double>(d.rate2), static_cast<double>(transition2));
        const int phases = static_cast<int>(d.rate2 / d.rate1);
        const std::vector<double> h =
            KaiserLowPass(d.polyphaseLength, static_cast<double>(d.rate2), d.polyphaseCutoff,
                          static_cast<double>(phases), KaiserBeta(kResamplerAttenuationDb));
        d.polyphase = MakePolyphaseTable(h, phases);
        // Distance between outputs on the rate2 grid. From 48000 to 44100 Hz, O is 3, rate1 144000
        // and rate2 7056000, giving 49 phases and s = 160; the order then runs 0, 36, 23, 10, 46.
        const std::int64_t s = d.rate2 / fout;
        d.polyphase.order.resize(phases);
        d.polyphase.step.resize(phases);
        for (int i = 0; i < phases; ++i) {
            int order = phases - static_cast<int>((s * i) % phases);
            if (order == phases) order = 0;
            d.polyphase.order[i] = order;
        }
        // A second pass, because each step also looks at the order of the next output.
        for (int i = 0; i < phases; ++i) {
            // Frames from this output's newest input to the next one's: 4, 3, 3, 4 in the example.
            // If the next phase is 0 the output falls exactly on an input frame and the + 1 counts
            // one too many: the last entry, order 13, gives 147 / 49 + 1 = 4, cut to 3. The 49
            // steps then add up to 160 frames.
            int step = static_cast<int>((s - d.polyphase.order[i]) / phases + 1);
            if (d.polyphase.order[(i + 1) % phases] == 0) --step;
            d.polyphase.step[i] = step;
        }
    }
    // Half of each filter, taken from its own rate to output frames: about 5.2 + 2508.6 in the
    // example.
    d.delayFrames = d.polyphaseLength * 0.5 / static_cast<double>(d.rate2 / fout) +
                    d.fftLength * 0.5 / (static_cast<double>(d.rate1) / static_cast<double>(fout));
    return true;
}

}  // namespace

bool DesignResampler(std::int32_t inputRate, std::int32_t outputRate, int channels,
                     ResamplerDesign& design) {
    // Cleared first, so nothing of an earlier design remains. A refusal inside a branch can leave
    // the design partly filled, so it is usable only when the result is true.
    design = ResamplerDesign{};
    if (inputRate <= 0 || outputRate <= 0 || inputRate == outputRate || channels <= 0) return false;
    design.g =
        std::gcd(static_cast<std::int64_t>(inputRate), static_cast<std::int64_t>(outputRate));
    if (inputRate < outputRate) return DesignUp(inputRate, outputRate, channels, design);
    return DesignDown(inputRate, outputRate, design);
}
