// The kernels for CPUs with AVX-512; kernel_table.cpp picks them only where the CPU has it all.
#define MP3_KERNEL_SET Avx512Kernels
#define MP3_KERNEL_SET_NAME "avx512"
#define MP3_KERNEL_TARGET_AVX512
#include "audio/resample/kernel_set.inc"
