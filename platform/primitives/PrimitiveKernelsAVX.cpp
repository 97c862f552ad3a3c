// The kernel set of one processor level; built with exactly -mavx.
#define PRIM_KERNEL_SET primKernelsAVX
#include "platform/primitives/PrimitiveKernels.inl"
