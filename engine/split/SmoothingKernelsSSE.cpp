// The smoothing kernels of the SSE levels; built with their flags only.
#define SMOOTHING_KERNEL_SET smoothingKernelsSSE
#include "engine/split/SmoothingKernels.inl"
