/*
 * Writes the 64-bit build's entry sets into a table: the generic set with the generic phase wrap,
 * and for levels 3 to 6 a layer of that level's allocator, kernel set and FFT class over it.
 * Levels 3 to 5 allocate on 16 bytes and AVX on 32. Any other level leaves the table unchanged, so
 * level 0 keeps only the generic set.
 */
#include "foundation/VnlfLevelSets.h"

#include "foundation/CvnlfFFTAVX.h"
#include "foundation/CvnlfFFTSSE2.h"
#include "foundation/CvnlfFFTSSE3.h"
#include "foundation/CvnlfFFTSSE4.h"
#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfPackedSpectrum.h"
#include "foundation/VnlfTableSlots.h"
#include "platform/primitives/PrimitiveKernelSet.h"

void vnlfWriteGenericSet(VnlfFunctionTable& table)
{
    vnlfWriteGenericSlots(table, vnlfGeneric::vnlfWrapPhase);
}

namespace
{
// Level allocations carry the alignment of the level's widest vectors.
float* allocFloats16(int count)
{
    return vnlfGeneric::allocFloatsAligned(count, 16);
}

float* allocFloats32(int count)
{
    return vnlfGeneric::allocFloatsAligned(count, 32);
}
} // namespace

void vnlfWriteLevelSet(VnlfFunctionTable& table, int level)
{
    switch (level)
    {
    case kLevelSSE2:
        vnlfWriteLevelSlots<CvnlfFFTSSE2>(table, allocFloats16, primKernelsSSE2);
        break;
    case kLevelSSE3:
        vnlfWriteLevelSlots<CvnlfFFTSSE3>(table, allocFloats16, primKernelsSSE3);
        break;
    case kLevelSSE4:
        vnlfWriteLevelSlots<CvnlfFFTSSE4>(table, allocFloats16, primKernelsSSE42);
        break;
    case kLevelAVX:
        vnlfWriteLevelSlots<CvnlfFFTAVX>(table, allocFloats32, primKernelsAVX);
        break;
    default:
        break;
    }
}
