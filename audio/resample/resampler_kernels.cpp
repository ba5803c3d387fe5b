/*
 * Routes the polyphase inner loops to the implementations ResamplerKernels() supplies and builds
 * the coefficient layout that down-sampling reads. SplitByResidue regroups a PolyphaseTable by
 * phase of the long filter, and its result goes to DecimatePhases next to the table itself. The
 * caller holds `phase`, which carries the place in the tables from one call to the next.
 */
#include "audio/resample/resampler_kernels.h"

#include <stdexcept>

#include "audio/resample/kernel_table.h"

void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* const* streams, int factor,
                      std::size_t position, std::ptrdiff_t plane, int count) {
    ResamplerKernels().interpolateBlock(history, channels, width, first, table, phase, streams,
                                        factor, position, plane, count);
}

ResidueTable SplitByResidue(const PolyphaseTable& table, int factor) {
    ResidueTable residues;
    residues.factor = factor;
    residues.width = 4 * ResidueQuads(factor);
    // The longest run of taps on one phase is taps / factor rounded up; a longer run would spill
    // into the next phase's row.
    if ((table.taps + factor - 1) / factor > residues.width)
        throw std::logic_error("decimation filter wider than its kernel");
    residues.coefficients.assign(static_cast<std::size_t>(table.phases) * factor * factor *
                                     static_cast<std::size_t>(residues.width),
                                 0.0);
    for (int o = 0; o < table.phases; ++o) {
        for (int residue = 0; residue < factor; ++residue) {
            double* to = residues.At(o, residue);
            // Tap t lies at position residue + t, on phase (residue + t) mod O.
            for (int t = 0; t < table.taps; ++t) {
                const int r = (residue + t) % factor;
                // Phases below the residue are first reached one index later, so that index is
                // taken off and every row starts at 0. With factor 3 and residue 2, tap 0 gives r
                // = 2, i = 0; tap 1, at position 3, gives r = 0, i = 1 - 1 = 0; tap 4, at position
                // 6, gives r = 0, i = 1.
                const int i = (residue + t) / factor - (r >= residue ? 0 : 1);
                to[r * residues.width + i] = table.At(o, t);
            }
        }
    }
    return residues;
}

int DecimatePhases(const double* phases, std::ptrdiff_t plane, int width, std::int64_t offset,
                   std::int64_t first, std::int64_t limit, const PolyphaseTable& table,
                   const ResidueTable& residues, int& phase, double* output, int channels,
                   int firstChannel) {
    return ResamplerKernels().decimatePhases(phases, plane, width, offset, first, limit, table,
                                             residues, phase, output, channels, firstChannel);
}
