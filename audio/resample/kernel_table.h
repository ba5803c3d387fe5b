#pragma once

// The rate converter's inner loops as a table of functions, one table per instruction set,
// chosen once at first use from what the CPU has: a library cannot pick a clone per function at
// load time on every platform (PE has no indirect functions), and one choice for all of them
// keeps a conversion's results from mixing code paths.
//
// The entries are the kernels behind InterpolateBlock, DecimatePhases (resampler_kernels.h), the
// complex transforms of real_fft.h, clPairFft's transforms and the filter design's loops
// (resampler_design.h), with their arguments. The design's loops give the same bits on every set.

#include <cstddef>
#include <cstdint>

#include "audio/resample/resampler_kernels.h"
#include "audio/resample/resampler_pair_fft.h"

struct KernelTable {
    const char* name;
    void (*interpolateBlock)(const double* history, int channels, int width, std::int64_t first,
                             const PolyphaseTable& table, int& phase, double* const* streams,
                             int factor, std::size_t position, std::ptrdiff_t plane, int count);
    int (*decimatePhases)(const double* phases, std::ptrdiff_t plane, int width,
                          std::int64_t offset, std::int64_t first, std::int64_t limit,
                          const PolyphaseTable& table, const ResidueTable& residues, int& phase,
                          double* output, int channels, int firstChannel);
    void (*complexForward)(double* data, std::size_t points, const double* twiddles,
                           std::size_t tablePoints);
    void (*complexInverse)(double* data, std::size_t points, const double* twiddles,
                           std::size_t tablePoints);
    void (*pairForward)(const clPairFft::Shape& shape, double* re, double* im);
    void (*pairForwardHalfZero)(const clPairFft::Shape& shape, double* re, double* im);
    void (*pairForwardFilled)(const clPairFft::Shape& shape, double* re, double* im,
                              std::size_t filled);
    void (*pairInverse)(const clPairFft::Shape& shape, double* re, double* im);
    void (*pairConvolveHalfZero)(const clPairFft::Shape& shape, double* re, double* im,
                                 const double* factorRe, const double* factorIm);
    void (*pairMultiplyInverse)(const clPairFft::Shape& shape, const double* re, const double* im,
                                const double* factorRe, const double* factorIm, double* outRe,
                                double* outIm);
    void (*pairMultiplySumInverse)(const clPairFft::Shape& shape,
                                   const clPairFft::Products& products, double* outRe,
                                   double* outIm);
    void (*pairMultiply)(const clPairFft::Shape& shape, double* re, double* im,
                         const double* factorRe, const double* factorIm);
    void (*kaiserSeries)(const double* quarters, std::size_t count, double* sums);
    void (*convolveFilters)(const double* a, std::size_t aCount, const double* b,
                            std::size_t bCount, double* out);
};

enum class KernelSet {
    kBaseline,  // x86-64 as every such CPU has it (SSE2)
    kAvx2,      // AVX2 and FMA (x86-64-v3)
    kAvx512,    // AVX-512 F, VL, DQ, BW and CD on top (x86-64-v4)
};

// The table in use: the one chosen at the first call, unless a test has forced another.
const KernelTable& ResamplerKernels();
// The table of `set`, or null when this CPU cannot run it.
const KernelTable* KernelsOf(KernelSet set);
// For tests: runs every later conversion on `set`'s kernels; false (and nothing changed) when
// this CPU cannot run them. Not for use while another thread converts.
bool ForceKernels(KernelSet set);

// Each instruction set's table, from its own translation unit.
const KernelTable& BaselineKernels();
const KernelTable& Avx2Kernels();
const KernelTable& Avx512Kernels();
