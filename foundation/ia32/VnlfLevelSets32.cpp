#include "foundation/VnlfLevelSets.h"

#include "foundation/CvnlfFFTSSE2.h"
#include "foundation/CvnlfFFTSSE3.h"
#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfTableSlots.h"
#include "foundation/ia32/CvnlfFFTIntel.h"
#include "foundation/ia32/CvnlfFFTSSE.h"
#include "foundation/ia32/VnlfX87Kernels.h"
#include "platform/primitives/PrimitiveKernelSet.h"

// The generic set of the 32-bit build: arrays aligned to 4 bytes (its object
// alignment) and the scalar phase wrap of level 1.
void vnlfWriteGenericSet(VnlfFunctionTable& table)
{
    vnlfWriteGenericSlots(table, vnlfX87::vnlfWrapPhase);
}

namespace
{
// Every level of this build allocates for 16-byte vectors.
float* allocFloats16(int count)
{
    return vnlfGeneric::allocFloatsAligned(count, 16);
}

template <class FFTClass>
void writeLevel(VnlfFunctionTable& table, const PrimitiveKernelSet& set)
{
    vnlfWriteLevelSlots<FFTClass>(table, allocFloats16, set);
}

// Level 1 has scalar kernels of its own for the complex multiply-add and the
// phase wrap.
void writeIntelLevel(VnlfFunctionTable& table)
{
    writeLevel<CvnlfFFTIntel>(table, primKernelsX87);
    table.vnlfMulAddComplex = vnlfX87::vnlfMulAddComplex;
    table.vnlfWrapPhase = vnlfX87::vnlfWrapPhase;
}
} // namespace

void vnlfWriteLevelSet(VnlfFunctionTable& table, int level)
{
    switch (level)
    {
    case kLevelIntel:
        writeIntelLevel(table);
        break;
    case kLevelSSE:
        writeLevel<CvnlfFFTSSE>(table, primKernelsSSE);
        break;
    case kLevelSSE2:
        writeLevel<CvnlfFFTSSE2>(table, primKernelsSSE2);
        break;
    case kLevelSSE3:
        writeLevel<CvnlfFFTSSE3>(table, primKernelsSSE3);
        break;
    default:
        break;
    }
}
