#pragma once

// The inner loops of the rate converter's polyphase stages, for lanes of one or two adjacent
// channels (two travel together through the FFT stage as one complex block).
//
// Conventions: a lane's channels lie in planes `plane` doubles apart; the history and the output
// scratch are interleaved by the stream's channel count. Positions are sample indices into the
// history (up) or positions of the long filter's output (down).

#include <cstddef>
#include <cstdint>

#include "audio/cache_line_storage.h"
#include "audio/resample/resampler_design.h"

// Up-sampling: `count` outputs of the interpolation stage, starting at sample `first` of the
// history, for block positions `position` on; position n goes to streams[n mod factor] at index
// n / factor (a lane's second channel `plane` further). `phase` walks the order and step tables
// and is advanced.
void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* const* streams, int factor,
                      std::size_t position, std::ptrdiff_t plane, int count);

// The decimation filter regrouped for reading the long filter's O phase results as they come,
// without interleaving them first. For each order o and residue b of the first tap's position
// modulo O, and for each phase r: the taps that fall on phase r, in order, `width` of them with
// zeros after the last.
struct ResidueTable {
    int factor = 1;
    int width = 0;
    AlignedDoubles coefficients;  // [((o x factor + b) x factor + r) x width + i]

    const double* At(int order, int residue) const {
        return coefficients.data() + Offset(order, residue);
    }
    double* At(int order, int residue) { return coefficients.data() + Offset(order, residue); }
    std::size_t Offset(int order, int residue) const {
        return static_cast<std::size_t>((order * factor + residue) * factor) * width;
    }
};
ResidueTable SplitByResidue(const PolyphaseTable& table, int factor);

// Quads of taps per residue for a factor O. The decimation filter's taps per phase come to about
// 2 O / (O - 1) x 11.28 + 1, at most 36 for O = 3 and 48 for O = 2 (a single phase); O = 1 has
// one tap.
constexpr int ResidueQuads(int factor) {
    return factor == 1 ? 1 : factor == 2 ? 6 : 3;
}

// Down-sampling, reading the O phase results of the long filter: phase r's real plane at
// phases + 2 r plane, its imaginary plane (the lane's second channel) `plane` further; index m of
// phase r holds the long filter's output at position m O + r, counted from an origin. One output
// per decimation position b = first, first + step, ... while b < limit, whose first tap lies at
// position offset + b; every index the taps reach must be readable, and the zero taps of a
// residue's padding read up to `width` - 1 indices past its last one. Outputs go to
// output[p * channels + firstChannel ...]; returns the outputs made.
int DecimatePhases(const double* phases, std::ptrdiff_t plane, int width, std::int64_t offset,
                   std::int64_t first, std::int64_t limit, const PolyphaseTable& table,
                   const ResidueTable& residues, int& phase, double* output, int channels,
                   int firstChannel);
