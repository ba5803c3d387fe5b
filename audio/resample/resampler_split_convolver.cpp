#include "audio/resample/resampler_split_convolver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/resample/vector_kernels.h"

namespace {

using Pair = vector_kernels::Double2;

// Planes a power of two apart would share cache sets and evict each other.
constexpr std::size_t kPlanePadding = 40;
// Each wrapped position costs a direct sum of as many products; beyond this many, or a fifth
// of the positions, the next size up is the cheaper choice.
constexpr std::size_t kMostWrap = 128;

// Positions per phase: the whole linear convolution of one and every output of one.
std::size_t PhasePositions(std::size_t taps, std::size_t factor, std::size_t inputs,
                           std::size_t length) {
    const std::size_t phaseTaps = (taps + factor - 1) / factor;
    return std::max(inputs + phaseTaps - 1, (length + factor - 1) / factor);
}

}  // namespace

std::size_t clSplitConvolver::TransformSizeAtLeast(std::size_t value) {
    std::size_t power = 16;
    while (power < value) power *= 2;
    const std::size_t three = power / 4 * 3;
    return three >= value && three >= 48 ? three : power;
}

std::size_t clSplitConvolver::PointsFor(std::size_t taps, int factor, std::size_t inputs,
                                        std::size_t length, Use use) {
    if (use == Use::kPhases) return TransformSizeAtLeast(inputs);
    const std::size_t need = PhasePositions(taps, static_cast<std::size_t>(factor), inputs, length);
    if (use == Use::kKeptOutputs) return TransformSizeAtLeast(need);
    // The block itself must fit, and at most kMostWrap or a fifth of the positions wrap.
    return TransformSizeAtLeast(
        std::max({need > kMostWrap ? need - kMostWrap : 0, (4 * need + 4) / 5, inputs}));
}

std::shared_ptr<const clSplitConvolver::Filter> clSplitConvolver::MakeFilter(
    const std::vector<double>& taps, int factor, std::size_t inputs, std::size_t length, Use use) {
    auto filter = std::make_shared<Filter>();
    filter->use = use;
    filter->factor = factor;
    const std::size_t o = static_cast<std::size_t>(factor);
    const std::size_t phaseTaps = (taps.size() + o - 1) / o;
    const std::size_t points = PointsFor(taps.size(), factor, inputs, length, use);
    const std::size_t need = PhasePositions(taps.size(), o, inputs, length);
    const std::size_t wrap = use == Use::kInterleaved && need > points ? need - points : 0;
    filter->points = points;
    filter->wrap = wrap;
    filter->phaseTaps = phaseTaps;
    filter->taps.assign(wrap > 0 ? o * phaseTaps : 0, 0.0);
    filter->halfZero = 2 * inputs <= points;
    // The wrapped positions are stored past the points, and the planes stay 32-byte aligned.
    const std::size_t plane = points + kPlanePadding + (wrap + 7) / 8 * 8;
    filter->plane = plane;
    filter->spectra.assign(2 * o * plane, 0.0);
    clPairFft fft;
    fft.Prepare(points);
    // The transform's round trip multiplies by its size.
    const double scale = 1.0 / static_cast<double>(points);
    for (std::size_t r = 0; r < o; ++r) {
        double* re = filter->spectra.data() + r * 2 * plane;
        for (std::size_t k = 0; k * o + r < taps.size(); ++k) {
            re[k] = taps[k * o + r] * scale;
            if (wrap > 0) filter->taps[r * phaseTaps + k] = taps[k * o + r];
        }
        fft.Forward(re, re + plane);
    }
    return filter;
}

std::size_t clSplitConvolver::Filter::HeapBytes() const {
    return taps.capacity() * sizeof(double) + spectra.capacity() * sizeof(double) + sizeof(*this);
}

void clSplitConvolver::Prepare(const std::vector<double>& taps, int factor, std::size_t inputs,
                               std::size_t length, Use use) {
    Prepare(MakeFilter(taps, factor, inputs, length, use));
}

void clSplitConvolver::Prepare(std::shared_ptr<const Filter> filter) {
    filter_ = std::move(filter);
    const Filter& f = *filter_;
    factor_ = f.factor;
    halfZero_ = f.halfZero;
    plane_ = f.plane;
    wrap_ = f.wrap;
    phaseTaps_ = f.phaseTaps;
    taps_ = std::span<const double>(f.taps.data(), f.taps.size());
    spectra_ = std::span<const double>(f.spectra.data(), f.spectra.size());
    fft_.Prepare(f.points);
    const std::size_t o = static_cast<std::size_t>(factor_);
    input_.assign(f.use == Use::kInterleaved ? 2 * plane_ : 0, 0.0);
    phases_.assign(f.use == Use::kInterleaved ? 2 * o * plane_ : 0, 0.0);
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

void clSplitConvolver::Convolve(const double* first, const double* second, std::size_t stride,
                                std::size_t count, std::size_t start, std::size_t overlap,
                                std::size_t length, double* out) {
    double* re = input_.data();
    double* im = re + plane_;
    if (second == first + 1 && stride == 2) {
        // A stereo block: one pass takes both channels apart.
        for (std::size_t j = 0; j < count; ++j) {
            re[j] = first[2 * j];
            im[j] = first[2 * j + 1];
        }
    } else {
        for (std::size_t j = 0; j < count; ++j) re[j] = first[j * stride];
        for (std::size_t j = 0; second != nullptr && j < count; ++j) im[j] = second[j * stride];
    }
    ConvolvePhases(re, im, count, second != nullptr, phases_.data(), plane_);
    for (std::size_t r = 0; wrap_ > 0 && r < static_cast<std::size_t>(factor_); ++r) {
        double* phase = phases_.data() + r * 2 * plane_;
        Unwrap(first, stride, count, r, phase);
        Unwrap(second, stride, count, r, phase + plane_);
    }
    if (second != nullptr) {
        Interleave<2>(start, overlap, length, out);
    } else {
        Interleave<1>(start, overlap, length, out);
    }
}

void clSplitConvolver::ConvolvePhases(double* re, double* im, std::size_t count, bool pair,
                                      double* out, std::size_t plane) const {
    const std::size_t filled = Filled();
    std::fill(re + count, re + filled, 0.0);
    std::fill(im + (pair ? count : 0), im + filled, 0.0);
    Forward(re, im);
    for (std::size_t r = 0; r < static_cast<std::size_t>(factor_); ++r) {
        const double* factor = spectra_.data() + r * 2 * plane_;
        double* phase = out + r * 2 * plane;
        fft_.MultiplyInverse(re, im, factor, factor + plane_, phase, phase + plane);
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
    const std::size_t adding =
        overlap > start ? std::min((overlap - start + o - 1) / o, rounds) : 0;
    const std::size_t split = start + adding * o;
    std::fill(out + std::min(overlap, start) * kChannels, out + start * kChannels, 0.0);
    if (overlap < split) std::fill(out + overlap * kChannels, out + split * kChannels, 0.0);
    std::size_t n = start;
    if (factor_ == 2) {
        InterleaveRounds<kChannels, 2, true>(start, 0, adding, out);
        n = InterleaveRounds<kChannels, 2, false>(start, adding, rounds - adding, out);
    } else if (factor_ == 3) {
        InterleaveRounds<kChannels, 3, true>(start, 0, adding, out);
        n = InterleaveRounds<kChannels, 3, false>(start, adding, rounds - adding, out);
    } else {
        InterleaveRounds<kChannels, 0, true>(start, 0, adding, out);
        n = InterleaveRounds<kChannels, 0, false>(start, adding, rounds - adding, out);
    }
    for (; n < length; ++n) {
        const std::size_t m = (n - start) / o, r = (n - start) % o;
        const double* phase = phases_.data() + r * 2 * plane_ + m;
        double* to = out + n * kChannels;
        const bool add = n < split;
        to[0] = (add ? to[0] : 0.0) + phase[0];
        if constexpr (kChannels == 2) to[1] = (add ? to[1] : 0.0) + phase[plane_];
    }
}

// kFactor 0: any factor, read at run time. The whole factors of the converter's pairs go up
// to dozens of phases, and a division per position took as long as the transforms.
template <int kChannels, int kFactor, bool kAdd>
std::size_t clSplitConvolver::InterleaveRounds(std::size_t start, std::size_t first,
                                               std::size_t rounds, double* out) const {
    const std::size_t o = kFactor > 0 ? static_cast<std::size_t>(kFactor)
                                      : static_cast<std::size_t>(factor_);
    const double* phases = phases_.data() + first;
    double* to = out + (start + first * o) * kChannels;
    std::size_t m = 0;
    if constexpr (kChannels == 2) {
        // Two rounds at a time: one unpack makes each position's pair of two phase values.
        for (; m + 2 <= rounds; m += 2) {
            for (std::size_t r = 0; r < o; ++r) {
                const double* phase = phases + r * 2 * plane_ + m;
                Pair first = vector_kernels::LoadVector<Pair>(phase);
                Pair second = vector_kernels::LoadVector<Pair>(phase + plane_);
                vector_kernels::Transpose(first, second);
                double* at = to + (m * o + r) * kChannels;
                double* next = at + o * kChannels;
                if constexpr (kAdd) {
                    first += vector_kernels::LoadVector<Pair>(at);
                    second += vector_kernels::LoadVector<Pair>(next);
                }
                std::memcpy(at, &first, sizeof first);
                std::memcpy(next, &second, sizeof second);
            }
        }
    }
    for (; m < rounds; ++m) {
        for (std::size_t r = 0; r < o; ++r) {
            const double* phase = phases + r * 2 * plane_ + m;
            double* at = to + (m * o + r) * kChannels;
            if constexpr (kAdd) {
                at[0] += phase[0];
                if constexpr (kChannels == 2) at[1] += phase[plane_];
            } else {
                at[0] = phase[0];
                if constexpr (kChannels == 2) at[1] = phase[plane_];
            }
        }
    }
    return start + (first + rounds) * o;
}

void clSplitConvolver::Unwrap(const double* first, std::size_t stride, std::size_t count,
                              std::size_t r, double* result) const {
    const double* taps = taps_.data() + r * phaseTaps_;
    const std::size_t points = Points();
    for (std::size_t n = 0; n < wrap_; ++n) {
        double sum = 0.0;
        if (first != nullptr) {
            const std::size_t end = std::min(n + 1, count);
            for (std::size_t k = n + 1 > phaseTaps_ ? n + 1 - phaseTaps_ : 0; k < end; ++k)
                sum += first[k * stride] * taps[n - k];
        }
        result[points + n] = result[n] - sum;
        result[n] = sum;
    }
}

void clSplitConvolver::ConvolveStreams(double* streams, std::size_t plane, std::size_t count,
                                       std::size_t offset, bool pair, double* out0, double* out1) {
    const std::size_t o = static_cast<std::size_t>(factor_);
    const std::size_t filled = Filled();
    clPairFft::Products products;
    products.count = o;
    for (std::size_t q = 0; q < o; ++q) {
        double* re = streams + q * 2 * plane;
        double* im = re + plane;
        const std::size_t delay = StreamDelay(q, offset);
        const std::size_t end = delay + (count > q ? (count - q + o - 1) / o : 0);
        // The long transforms take the zeros past the stream's values as read, so only those
        // up to a whole vector are written.
        const std::size_t zerosFrom = halfZero_ ? filled : std::min(filled, (end + 7) / 8 * 8);
        std::fill(re, re + delay, 0.0);
        std::fill(re + end, re + zerosFrom, 0.0);
        if (pair) {
            std::fill(im, im + delay, 0.0);
            std::fill(im + end, im + zerosFrom, 0.0);
        } else {
            std::fill(im, im + zerosFrom, 0.0);
        }
        if (halfZero_) {
            fft_.ForwardHalfZero(re, im);
        } else {
            fft_.ForwardFilled(re, im, zerosFrom);
        }
        const double* factor = spectra_.data() + (offset + o - q) % o * 2 * plane_;
        products.re[q] = re;
        products.im[q] = im;
        products.factorRe[q] = factor;
        products.factorIm[q] = factor + plane_;
    }
    fft_.MultiplySumInverse(products, out0, out1);
}
