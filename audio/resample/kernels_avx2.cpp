// The kernels for CPUs with AVX2 and FMA; kernel_table.cpp picks them only where the CPU has both.
#define MP3_KERNEL_SET Avx2Kernels
#define MP3_KERNEL_SET_NAME "avx2"
#define MP3_KERNEL_TARGET_AVX2
#include "audio/resample/kernel_set.inc"
