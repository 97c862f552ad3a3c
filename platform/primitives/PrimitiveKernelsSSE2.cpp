// The kernel set of one processor level; built with exactly -msse2.
#define PRIM_KERNEL_SET primKernelsSSE2
#include "platform/primitives/PrimitiveKernels.inl"
