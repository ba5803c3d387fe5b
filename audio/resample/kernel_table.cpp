/*
 * Decides which instruction set's kernels the resampler runs on. ResamplerKernels returns the
 * forced table if there is one, else the choice made once from the CPU's features. KernelsOf
 * applies the same feature tests to an explicit request.
 */
#include "audio/resample/kernel_table.h"

#include <atomic>

namespace {

bool CpuHasAvx2AndFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// What x86-64-v4 adds; the check includes the system's saving of the wide registers.
bool CpuHasAvx512() {
    return CpuHasAvx2AndFma() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd");
}

const KernelTable& Best() {
    if (CpuHasAvx512()) return Avx512Kernels();
    return CpuHasAvx2AndFma() ? Avx2Kernels() : BaselineKernels();
}

const KernelTable& Chosen() {
    // A function-local static: made once, and thread-safe however many converters start at once.
    static const KernelTable& chosen = Best();
    return chosen;
}

std::atomic<const KernelTable*> gForced{nullptr};

}  // namespace

const KernelTable& ResamplerKernels() {
    // Loaded on each call, so a forced table takes effect even after Chosen has settled on
    // another.
    const KernelTable* forced = gForced.load(std::memory_order_acquire);
    return forced != nullptr ? *forced : Chosen();
}

const KernelTable* KernelsOf(KernelSet set) {
    switch (set) {
        case KernelSet::kBaseline:
            return &BaselineKernels();
        case KernelSet::kAvx2:
            return CpuHasAvx2AndFma() ? &Avx2Kernels() : nullptr;
        case KernelSet::kAvx512:
            return CpuHasAvx512() ? &Avx512Kernels() : nullptr;
    }
    return nullptr;
}

bool ForceKernels(KernelSet set) {
    const KernelTable* table = KernelsOf(set);
    // Returning before the store leaves the table in use as it was. Once a table is stored,
    // gForced is not set back to null, only replaced by a later call.
    if (table == nullptr) return false;
    gForced.store(table, std::memory_order_release);
    return true;
}
