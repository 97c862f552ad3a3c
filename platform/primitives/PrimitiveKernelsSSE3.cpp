// The kernel set of one processor level; built with exactly -msse3.
#define PRIM_KERNEL_SET primKernelsSSE3
#include "platform/primitives/PrimitiveKernels.inl"
