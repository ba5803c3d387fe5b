#include "audio/resample/kernel_table.h"

#include <atomic>

namespace {

bool CpuHasAvx2AndFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const KernelTable& Chosen() {
    // A function-local static: made once, and thread-safe however many converters start at once.
    static const KernelTable& chosen = CpuHasAvx2AndFma() ? Avx2Kernels() : BaselineKernels();
    return chosen;
}

std::atomic<const KernelTable*> gForced{nullptr};

}  // namespace

const KernelTable& ResamplerKernels() {
    const KernelTable* forced = gForced.load(std::memory_order_acquire);
    return forced != nullptr ? *forced : Chosen();
}

const KernelTable* KernelsOf(KernelSet set) {
    if (set == KernelSet::kBaseline) return &BaselineKernels();
    return CpuHasAvx2AndFma() ? &Avx2Kernels() : nullptr;
}

bool ForceKernels(KernelSet set) {
    const KernelTable* table = KernelsOf(set);
    if (table == nullptr) return false;
    gForced.store(table, std::memory_order_release);
    return true;
}
