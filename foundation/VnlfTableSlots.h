#pragma once

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

struct PrimitiveKernelSet;

using VnlfWrapPhaseKernel = decltype(VnlfFunctionTable::vnlfWrapPhase);

// The generic kernels into all 36 slots; the phase wrap is the build's own.
void vnlfWriteGenericSlots(VnlfFunctionTable& table, VnlfWrapPhaseKernel wrapPhase);

// A level's kernel set into slots 2 to 20, 24, 26 to 28, 30 and 31; slots 1,
// 21 to 23, 25 and 29 keep the generic entries.
void vnlfWriteKernelSlots(VnlfFunctionTable& table, const PrimitiveKernelSet& set);

// A level over a table that holds the generic set: its allocation, its kernel
// set and its transform.
template <class FFTClass>
void vnlfWriteLevelSlots(VnlfFunctionTable& table, float* (*allocFloats)(int), const PrimitiveKernelSet& set)
{
    table.vnlfAllocFloats = allocFloats;
    vnlfWriteKernelSlots(table, set);
    table.vnlfCreateFFT = vnlfCreateFFTOf<FFTClass>;
    table.vnlfDestroyFFT = vnlfDestroyFFTOf<FFTClass>;
}
