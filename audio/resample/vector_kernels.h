#pragma once
// Vectors of doubles for the transform and filter kernels, which kernel_set.inc compiles once per
// instruction set.
//
// Rule for every file that includes this: a function or lambda that takes or returns a vector
// inside a kernel is forced inline, also without optimisation. One compiled once for the
// baseline would be called from the AVX2 kernels with the other vector convention; because no
// vector crosses a call that is not inlined, the ABI note of the compiler does not apply (and is
// silenced for the including file).
#include <cstddef>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace vector_kernels {

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));  // only the AVX-512 set computes on these
using Lanes4 = long long __attribute__((vector_size(32)));  // shuffle masks for Double4

// Unaligned loads and stores: the kernels walk arrays at any double offset.
template <typename Vector>
[[gnu::always_inline]] inline Vector LoadVector(const double* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline Double4 Load(const double* p) {
    return LoadVector<Double4>(p);
}
[[gnu::always_inline]] inline void Store(double* p, Double4 v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline void Store(double* p, Double8 v) {
    std::memcpy(p, &v, sizeof v);
}

// (a0, a1) and (b0, b1) into (a0, b0) and (a1, b1): two frames of a channel pair into two values
// of each channel, or the way back.
[[gnu::always_inline]] inline void Transpose(Double2& a, Double2& b) {
    const Double2 first = __builtin_shufflevector(a, b, 0, 2);
    b = __builtin_shufflevector(a, b, 1, 3);
    a = first;
}

}  // namespace vector_kernels
