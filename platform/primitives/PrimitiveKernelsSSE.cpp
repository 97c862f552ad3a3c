// The kernel set of one processor level; built with exactly -msse.
#define PRIM_KERNEL_SET primKernelsSSE
#include "platform/primitives/PrimitiveKernels.inl"
