/*
 * Hands out the kernel set for the table's level; 32-bit builds get none below SSE.
 */
#include "engine/split/SmoothingKernels.h"

#include "foundation/VnlfFunctionTable.h"

const SmoothingKernels* smoothingKernelsFor(int level)
{
#if defined(__i386__)
    return level >= kLevelSSE ? &smoothingKernelsSSE : nullptr;
#else
    return level >= kLevelAVX ? &smoothingKernelsAVX : &smoothingKernelsSSE;
#endif
}
