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

// to[j] += factor x from[j] for j < count, two at a time. Each element gets one product and one
// sum, rounded as one at a time would round them: callers may rely on the same values.
[[gnu::always_inline]] inline void AddScaled(double* to, const double* from, double factor,
                                             std::size_t count) {
    const Double2 scale = {factor, factor};
    std::size_t j = 0;
    for (; j + 2 <= count; j += 2) {
        Double2 sum = LoadVector<Double2>(to + j);
        sum += scale * LoadVector<Double2>(from + j);
        std::memcpy(to + j, &sum, sizeof sum);
    }
    for (; j < count; ++j) to[j] += factor * from[j];
}

}  // namespace vector_kernels
