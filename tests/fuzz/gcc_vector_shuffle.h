#pragma once
// The audio kernels are written for GCC: __builtin_shuffle, which clang lacks, and run-time
// clones, whose entry points clang 14 names differently across files. The fuzz build, which must
// be clang for libFuzzer, forces this header into them. Shuffles give the same lanes (the mask's
// indices taken modulo the lane count, or twice it for two vectors); kernels are built once, for
// the baseline, which is all that a search for faults needs.
#ifdef __clang__
#define target_clones(...)

namespace fuzz_shuffle {

template <typename Vector, typename Mask>
inline Vector Shuffle(Vector a, Mask mask) {
    constexpr int kLanes = sizeof(Vector) / sizeof(a[0]);
    Vector result = a;
    for (int i = 0; i < kLanes; ++i) result[i] = a[mask[i] & (kLanes - 1)];
    return result;
}

template <typename Vector, typename Mask>
inline Vector Shuffle(Vector a, Vector b, Mask mask) {
    constexpr int kLanes = sizeof(Vector) / sizeof(a[0]);
    Vector result = a;
    for (int i = 0; i < kLanes; ++i) {
        const int lane = static_cast<int>(mask[i] & (2 * kLanes - 1));
        result[i] = lane < kLanes ? a[lane] : b[lane - kLanes];
    }
    return result;
}

}  // namespace fuzz_shuffle
#define __builtin_shuffle(...) ::fuzz_shuffle::Shuffle(__VA_ARGS__)
#endif
