/*
 * Applies a long filter by splitting it into O interleaved phases, so that the transforms run at
 * about 1 / O of the full length. Prepare must come first, as it sizes the planes and stores one
 * spectrum per phase. Convolve takes a zero-stuffed block in compact form: one forward transform,
 * then a product and an inverse per phase, which Interleave weaves together. ConvolveKept serves a
 * dense block of which every O-th output is wanted: O forward transforms and one summed inverse.
 * Both overwrite phases_ and can write to input_, so an object handles one block at a time.
 */
#include "audio/resampler_split_convolver.h"

#include <algorithm>

namespace {

// Planes a power of two apart would share cache sets and evict each other.
constexpr std::size_t kPlanePadding = 40;

}  // namespace

// Takes the next power of two, or three quarters of it where that still holds the value and is at
// least 48. For 90 the loop stops at 128 and 96 is enough; for 100 it is not, so 128 stays; for 20
// the candidate 24 is too small a size and 32 is used.
std::size_t clSplitConvolver::TransformSizeAtLeast(std::size_t value) {
    std::size_t power = 16;
    while (power < value) power *= 2;
    const std::size_t three = power / 4 * 3;
    return three >= value && three >= 48 ? three : power;
}

void clSplitConvolver::Prepare(const std::vector<double>& taps, int factor, std::size_t inputs,
                               std::size_t length) {
    factor_ = factor;
    const std::size_t o = static_cast<std::size_t>(factor);
    // Rounded up to fit the longest phase: 10 taps at O = 3 make phases of 4, 3 and 3.
    const std::size_t phaseTaps = (taps.size() + o - 1) / o;
    // Room for the whole linear convolution, so that nothing wraps around, and for every output
    // of a phase.
    const std::size_t points =
        TransformSizeAtLeast(std::max(inputs + phaseTaps - 1, (length + o - 1) / o));
    fft_.Prepare(points);
    // The shorter transform ignores the upper half, so it is allowed only if the largest block
    // ends within the lower one.
    halfZero_ = 2 * inputs <= points;
    plane_ = points + kPlanePadding;
    input_.assign(2 * plane_, 0.0);
    phases_.assign(2 * o * plane_, 0.0);
    spectra_.assign(2 * o * plane_, 0.0);
    // The transform's round trip multiplies by its size.
    const double scale = 1.0 / static_cast<double>(points);
    // Phase r collects taps r, r + O, r + 2O and so on. The taps are real, so the imaginary plane
    // keeps the zeros assigned above. The full Forward is needed here because a phase may reach
    // into the upper half even when the inputs do not.
    for (std::size_t r = 0; r < o; ++r) {
        double* re = spectra_.data() + r * 2 * plane_;
        for (std::size_t k = 0; k * o + r < taps.size(); ++k) re[k] = taps[k * o + r] * scale;
        fft_.Forward(re, re + plane_);
    }
}

void clSplitConvolver::Release() {
    *this = clSplitConvolver{};
}

void clSplitConvolver::Forward(double* re, double* im) const {
    if (halfZero_) {
        fft_.ForwardHalfZero(re, im);
    } else {
        fft_.Forward(re, im);
    }
}

// The channels travel as real and imaginary part. Real taps never mix the two parts, so each
// channel comes out in the part it went in.
void clSplitConvolver::Convolve(const double* first, const double* second, std::size_t stride,
                                std::size_t count, std::size_t start, std::size_t overlap,
                                std::size_t length, double* out) {
    const std::size_t filled = Filled();
    double* re = input_.data();
    double* im = re + plane_;
    for (std::size_t j = 0; j < count; ++j) re[j] = first[j * stride];
    std::fill(re + count, re + filled, 0.0);
    if (second != nullptr) {
        for (std::size_t j = 0; j < count; ++j) im[j] = second[j * stride];
        std::fill(im + count, im + filled, 0.0);
    } else {
        // The transform works in place, so this plane still holds values of the previous block
        // that would leak into the result.
        std::fill(im, im + filled, 0.0);
    }
    Forward(re, im);
    for (std::size_t r = 0; r < static_cast<std::size_t>(factor_); ++r) {
        const double* factor = spectra_.data() + r * 2 * plane_;
        double* phase = phases_.data() + r * 2 * plane_;
        fft_.MultiplyInverse(re, im, factor, factor + plane_, phase, phase + plane_);
    }
    if (second != nullptr) {
        Interleave<2>(start, overlap, length, out);
    } else {
        Interleave<1>(start, overlap, length, out);
    }
}

// One pass over the output in order: the phases' results are read side by side, a whole round
// of O at a time while it fits, with the phase count fixed for the compiler. Rounds that begin
// within the overlap add to the output (their positions past it cleared first); later rounds
// store, so the caller never clears what they cover.
template <int kChannels>
void clSplitConvolver::Interleave(std::size_t start, std::size_t overlap, std::size_t length,
                                  double* out) const {
    const std::size_t o = static_cast<std::size_t>(factor_);
    const std::size_t rounds = (length - start) / o;
    // Whole rounds that begin before the overlap ends. With start 1, O 3, length 16 and overlap 9
    // there are 5 rounds, 3 of them adding, and split is 10; position 9 is cleared below so that
    // adding to it equals storing.
    const std::size_t adding =
        overlap > start ? std::min((overlap - start + o - 1) / o, rounds) : 0;
    const std::size_t split = start + adding * o;
    // No input sample sits before start, so the filter gives nothing there and the part past the
    // overlap must be zeroed.
    std::fill(out + std::min(overlap, start) * kChannels, out + start * kChannels, 0.0);
    if (overlap < split) std::fill(out + overlap * kChannels, out + split * kChannels, 0.0);
    std::size_t n = start;
    if (factor_ == 2) {
        InterleaveRounds<kChannels, 2, true>(start, 0, adding, out);
        n = InterleaveRounds<kChannels, 2, false>(start, adding, rounds - adding, out);
    } else if (factor_ == 3) {
        InterleaveRounds<kChannels, 3, true>(start, 0, adding, out);
        n = InterleaveRounds<kChannels, 3, false>(start, adding, rounds - adding, out);
    }
    // Finishes the last, partial round; for a factor other than 2 or 3 it does the whole block.
    for (; n < length; ++n) {
        const std::size_t m = (n - start) / o, r = (n - start) % o;
        const double* phase = phases_.data() + r * 2 * plane_ + m;
        double* to = out + n * kChannels;
        const bool add = n < split;
        to[0] = (add ? to[0] : 0.0) + phase[0];
        if constexpr (kChannels == 2) to[1] = (add ? to[1] : 0.0) + phase[plane_];
    }
}

// kFactor must equal factor_, as it sets both the spacing in the output and the number of phases
// read. The return value is the position after the last round, where the tail loop goes on.
template <int kChannels, int kFactor, bool kAdd>
std::size_t clSplitConvolver::InterleaveRounds(std::size_t start, std::size_t first,
                                               std::size_t rounds, double* out) const {
    const double* phases = phases_.data() + first;
    double* to = out + (start + first * kFactor) * kChannels;
    for (std::size_t m = 0; m < rounds; ++m) {
        for (int r = 0; r < kFactor; ++r) {
            const double* phase = phases + static_cast<std::size_t>(r) * 2 * plane_ + m;
            double* at = to + (m * kFactor + r) * kChannels;
            if constexpr (kAdd) {
                at[0] += phase[0];
                if constexpr (kChannels == 2) at[1] += phase[plane_];
            } else {
                at[0] = phase[0];
                if constexpr (kChannels == 2) at[1] = phase[plane_];
            }
        }
    }
    return start + (first + rounds) * kFactor;
}

void clSplitConvolver::TakeStream(const double* from, std::size_t count, std::size_t q,
                                  std::size_t delay, double* to) const {
    const std::size_t o = static_cast<std::size_t>(factor_);
    std::fill(to, to + delay, 0.0);
    std::size_t k = 0;
    if (from != nullptr) {
        for (; k * o + q < count; ++k) to[delay + k] = from[k * o + q];
    }
    // The plane still holds an earlier block's data, so the rest has to be cleared; a null source
    // becomes a stream of zeros.
    std::fill(to + delay + k, to + Filled(), 0.0);
}

// Input q + kO reaches output offset + mO through a single filter phase, so each input stream
// needs one product and the sum needs one inverse. All the input is copied into phases_ before the
// results are written, which lets the outputs be the input arrays.
void clSplitConvolver::ConvolveKept(const double* first, const double* second, std::size_t count,
                                    std::size_t offset, double* out0, double* out1) {
    const std::size_t o = static_cast<std::size_t>(factor_);
    clPairFft::Products products;
    products.count = o;
    for (std::size_t q = 0; q < o; ++q) {
        double* re = phases_.data() + q * 2 * plane_;
        double* im = re + plane_;
        const std::size_t delay = q > offset ? 1 : 0;
        TakeStream(first, count, q, delay, re);
        TakeStream(second, count, q, delay, im);
        Forward(re, im);
        // With O = 3 and offset 1, streams 0, 1 and 2 meet phases 1, 0 and 2. Stream 2 lies after
        // the kept position, so its index wraps and the delay of one sample makes up for it.
        const double* factor = spectra_.data() + (offset + o - q) % o * 2 * plane_;
        products.re[q] = re;
        products.im[q] = im;
        products.factorRe[q] = factor;
        products.factorIm[q] = factor + plane_;
    }
    // A single channel has no use for the imaginary result, which goes to a spare plane.
    fft_.MultiplySumInverse(products, out0, out1 != nullptr ? out1 : input_.data() + plane_);
}
