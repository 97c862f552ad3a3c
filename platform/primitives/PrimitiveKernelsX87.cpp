// The kernel set of one processor level; built with exactly -mno-sse (x87 only).
#define PRIM_KERNEL_SET primKernelsX87
#include "platform/primitives/PrimitiveKernels.inl"
