// The smoothing kernels of the AVX level; built with -mavx only.
#define SMOOTHING_KERNEL_SET smoothingKernelsAVX
#include "engine/split/SmoothingKernels.inl"
