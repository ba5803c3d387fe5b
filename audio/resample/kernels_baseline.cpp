// The kernels for every x86-64 CPU.
#define MP3_KERNEL_SET BaselineKernels
#define MP3_KERNEL_SET_NAME "baseline"
#include "audio/resample/kernel_set.inc"
