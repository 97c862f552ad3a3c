// The kernel set of one processor level; built with exactly -msse4.2.
#define PRIM_KERNEL_SET primKernelsSSE42
#include "platform/primitives/PrimitiveKernels.inl"
