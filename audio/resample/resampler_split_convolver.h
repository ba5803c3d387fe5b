#pragma once

// The long filter of the rate converter applied at 1 / O of its rate, through its phases
// h_r[k] = h[kO + r], in both directions (sizes of three times a power of two keep the
// transforms near 1 / O of the plain ones for O = 3).
//
// Stuffed input (down-sampling, and the folded filter of whole-factor up-sampling, whose input
// also stands for every P-th position): the input carries O - 1 zeros after each sample. The
// output at position s + mO + r, s being where the first input sample sits, is (h_r * x)[m] for
// the compact input x: one forward transform of x and, per phase, one product and one inverse
// transform, and the zeros are never transformed. The phases' results are either interleaved into
// one stream (kInterleaved) or left in planes of their own (kPhases, overlap-save: the block
// begins with the inputs the filter still reaches back to, and the results from the filter's
// length on are the whole convolution's).
//
// Up-sampling: only every O-th output is kept. The kept output at v + jO is the sum over the
// block's phase streams u_q[k] = u[kO + q] of (h_p * u_q)[j], p = (v - q) mod O, with u_q
// delayed by one when q > v: one forward transform per stream, the products summed, one inverse
// transform, and the dropped outputs are never computed.
//
// A factor of 1 is a plain fast convolution. Blocks may be longer than the filter: a longer
// block spreads the cost of the transforms over more outputs. Interleaved, a phase's
// convolution may run a few positions past the transform: those wrap onto its first positions,
// whose true values are few and short sums, so they are computed directly and the wrapped ones
// recovered from them; the transform then stays at a size of its own instead of the next one up.
//
// Conventions: counts are samples per channel. Two channels travel together as the real and
// imaginary parts of one complex block: the filter is real, so the two never mix. A single
// channel leaves the second part zero.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_pair_fft.h"

class clSplitConvolver {
  public:
    // The one call an engine serves.
    enum class Use { kKeptOutputs, kInterleaved, kPhases };

    // What Prepare makes of a filter for a use and never changes: the phases' spectra, and the
    // taps the wrapped positions are recomputed from. Converters of the same kind share one.
    struct Filter {
        Use use = Use::kKeptOutputs;
        int factor = 0;
        bool halfZero = false;
        std::size_t points = 0;
        std::size_t plane = 0;
        std::size_t wrap = 0;
        std::size_t phaseTaps = 0;
        std::vector<double> taps;  // when wrapping: per phase, phaseTaps taps
        AlignedDoubles spectra;    // per phase: real plane, imaginary plane
        std::size_t HeapBytes() const;
    };

    // taps: the filter from index 0; factor: O, at least 1; inputs: the most input samples of
    // one block (up: of one phase stream); length: the most output positions of one block
    // (not used for kPhases).
    static std::shared_ptr<const Filter> MakeFilter(const std::vector<double>& taps, int factor,
                                                    std::size_t inputs, std::size_t length,
                                                    Use use);
    void Prepare(const std::vector<double>& taps, int factor, std::size_t inputs,
                 std::size_t length, Use use);
    // Runs on a filter made before, which the convolver then shares.
    void Prepare(std::shared_ptr<const Filter> filter);
    void Release();

    std::size_t Points() const { return fft_.Points(); }
    // The transform size Prepare picks for these arguments (taps: the filter's length).
    static std::size_t PointsFor(std::size_t taps, int factor, std::size_t inputs,
                                 std::size_t length, Use use);
    // The smallest transform size, a power of two or three times one, of at least `value` points.
    static std::size_t TransformSizeAtLeast(std::size_t value);

    // kInterleaved: positions 0 .. length - 1 of the linear convolution of the stuffed block, whose
    // sample j is first[j * stride] (and second[j * stride]) at position start + j O, into
    // out[position * channels + channel]: added to what the first `overlap` positions hold,
    // stored over the rest. `second` is null for a single channel; start < O.
    void Convolve(const double* first, const double* second, std::size_t stride, std::size_t count,
                  std::size_t start, std::size_t overlap, std::size_t length, double* out);
    // kPhases: the block re[j] (and im[j], the second channel, when pair is set), j < count,
    // convolved with each phase h_r; phase r's results into out + 2 r plane (real) and
    // out + (2 r + 1) plane (imaginary), Points() values each. Results from index phaseTaps - 1
    // on are the linear convolution's; those before it have wrapped around. Both planes hold at
    // least Points() values and are used up.
    void ConvolvePhases(double* re, double* im, std::size_t count, bool pair, double* out,
                        std::size_t plane) const;
    // kKeptOutputs: the outputs at offset, offset + O, ... of the linear convolution of a block of
    // `count` samples, into out0[0 ..] and out1[0 ..], Points() values each; offset < O. The caller
    // has put the block into its O streams: stream q's real plane at streams + 2 q plane, its
    // imaginary plane (the second channel) `plane` further, sample k O + q at index
    // k + StreamDelay(q, offset). The rest of the streams is cleared here, and a single channel
    // (pair false) has its imaginary planes cleared whole. The streams are used up.
    void ConvolveStreams(double* streams, std::size_t plane, std::size_t count, std::size_t offset,
                         bool pair, double* out0, double* out1);
    static std::size_t StreamDelay(std::size_t q, std::size_t offset) { return q > offset ? 1 : 0; }

  private:
    // Values of a block the forward transform reads: half the points when a block fits there.
    std::size_t Filled() const { return halfZero_ ? Points() / 2 : Points(); }
    void Forward(double* re, double* im) const;
    template <int kChannels>
    void Interleave(std::size_t start, std::size_t overlap, std::size_t length, double* out) const;
    // Returns the position after the rounds.
    template <int kChannels, int kFactor, bool kAdd>
    std::size_t InterleaveRounds(std::size_t start, std::size_t first, std::size_t rounds,
                                 double* out) const;
    // Phase r's positions wrapped onto its first `wrap_` ones: the true first ones computed
    // directly from the block (first[j * stride]), the wrapped ones stored past the points.
    void Unwrap(const double* first, std::size_t stride, std::size_t count, std::size_t r,
                double* result) const;

    // The filter's fields are copied out of it: the streaming loops read them on every block.
    std::shared_ptr<const Filter> filter_;
    int factor_ = 0;
    bool halfZero_ = false;  // every block fits the first half of the transform
    std::size_t plane_ = 0;  // doubles from a real part to its imaginary part
    std::size_t wrap_ = 0;   // positions a phase's convolution may run past the points
    std::size_t phaseTaps_ = 0;
    std::span<const double> taps_;  // filter_->taps
    clPairFft fft_;
    std::span<const double> spectra_;  // filter_->spectra
    AlignedDoubles input_;             // interleaved: the compact block and then its spectrum
    AlignedDoubles phases_;            // interleaved: each phase's result
};
