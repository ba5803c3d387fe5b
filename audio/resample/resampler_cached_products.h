#pragma once

// The converter's set-up products as the shared store keeps them: each looked up under all it
// depends on, made on a miss.
//
// Conventions: rates in Hz; a null result means the ratio has no design.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_split_convolver.h"

std::size_t HeapBytes(const ResamplerDesign& design);

// The design reads the channel count only for up-sampling's step table, so down-sampling designs
// serve every channel count.
std::shared_ptr<const ResamplerDesign> CachedDesign(std::int32_t inputRate, std::int32_t outputRate,
                                                    int channels);

// The filter the split engine runs, which the rates alone decide: the design's long filter, or
// whole-factor up-sampling's short and long filters folded into one.
enum class ResamplerTaps { kLongFilter, kFolded };

struct ResamplerSpectraKey {
    std::int32_t inputRate = 0;
    std::int32_t outputRate = 0;
    ResamplerTaps taps = ResamplerTaps::kLongFilter;
    std::size_t tapCount = 0;
    int factor = 1;
    std::size_t inputs = 0;
    std::size_t length = 0;
    clSplitConvolver::Use use = clSplitConvolver::Use::kKeptOutputs;
};

// `makeTaps` gives the filter from index 0 (tapCount of them) when the spectra must be made. The
// spectra are kept per kernel set (kernel_table.h).
std::shared_ptr<const clSplitConvolver::Filter> CachedSpectra(
    const ResamplerSpectraKey& key, const std::function<std::vector<double>()>& makeTaps);
// The spectra kept under `key`, or null: never made here.
std::shared_ptr<const clSplitConvolver::Filter> KeptSpectra(const ResamplerSpectraKey& key);
