/*
 * Puts filter designs and long-filter spectra into the process-wide store and takes them out
 * again. Each lookup builds a key from what its product depends on and hands the store two
 * callbacks, one that makes the product on a miss and one that measures its heap. CachedDesign and
 * CachedSpectra make what is absent, while KeptSpectra only looks.
 */
#include "audio/resample/resampler_cached_products.h"

#include "audio/resample/kernel_table.h"
#include "audio/resample/resampler_design_cache.h"

namespace {

// The transforms of one instruction set round differently from another's, and a test may switch
// sets within the process: spectra are kept per set. (The design's loops give the same bits on
// every set.)
std::int64_t KernelsInUse() {
    // The kernel table's address stands for the instruction set. It means something only within
    // this process, which is as long as the store lives.
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&ResamplerKernels()));
}

template <typename T>
std::size_t VectorBytes(const std::vector<T>& values) {
    // Capacity rather than size, since spare room is heap held too.
    return values.capacity() * sizeof(T);
}

}  // namespace

std::size_t HeapBytes(const ResamplerDesign& design) {
    const PolyphaseTable& table = design.polyphase;
    return sizeof(design) + VectorBytes(design.fftFilter) + VectorBytes(table.coefficients) +
           VectorBytes(table.doubled) + VectorBytes(table.order) + VectorBytes(table.step);
}

std::shared_ptr<const ResamplerDesign> CachedDesign(std::int32_t inputRate, std::int32_t outputRate,
                                                    int channels) {
    const bool up = inputRate < outputRate;
    // The 0 that replaces the channel count cannot meet an up-sampling key, whose rates stand in
    // the opposite order.
    const ResamplerCacheKey key(ResamplerCacheKey::Kind::kDesign,
                                {inputRate, outputRate, up ? channels : 0});
    return clResamplerCache::Shared().Find<ResamplerDesign>(
        key,
        [&]() -> std::shared_ptr<const ResamplerDesign> {
            auto design = std::make_shared<ResamplerDesign>();
            // The store does not keep a null, so a refused ratio is tried afresh at each call.
            if (!DesignResampler(inputRate, outputRate, channels, *design)) return nullptr;
            return design;
        },
        [](const ResamplerDesign& design) { return HeapBytes(design); });
}

namespace {

ResamplerCacheKey StoreKey(const ResamplerSpectraKey& k) {
    return ResamplerCacheKey(
        ResamplerCacheKey::Kind::kFilterSpectra,
        {KernelsInUse(), k.inputRate, k.outputRate, static_cast<std::int64_t>(k.taps),
         static_cast<std::int64_t>(k.tapCount), k.factor, static_cast<std::int64_t>(k.inputs),
         static_cast<std::int64_t>(k.length), static_cast<std::int64_t>(k.use)});
}

std::size_t SpectraBytes(const clSplitConvolver::Filter& filter) {
    return filter.HeapBytes();
}

}  // namespace

std::shared_ptr<const clSplitConvolver::Filter> CachedSpectra(
    const ResamplerSpectraKey& k, const std::function<std::vector<double>()>& makeTaps) {
    return clResamplerCache::Shared().Find<clSplitConvolver::Filter>(
        StoreKey(k),
        [&] {
            return clSplitConvolver::MakeFilter(makeTaps(), k.factor, k.inputs, k.length, k.use);
        },
        SpectraBytes);
}

std::shared_ptr<const clSplitConvolver::Filter> KeptSpectra(const ResamplerSpectraKey& k) {
    // A maker that returns null turns Find into a pure lookup: nothing is inserted, though a hit
    // still becomes the most recently used entry.
    return clResamplerCache::Shared().Find<clSplitConvolver::Filter>(
        StoreKey(k), [] { return std::shared_ptr<const clSplitConvolver::Filter>(); },
        SpectraBytes);
}
