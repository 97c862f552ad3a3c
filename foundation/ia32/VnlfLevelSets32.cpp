#include "foundation/VnlfLevelSets.h"

#include "foundation/CvnlfCcf_If.h"
#include "foundation/CvnlfFFTGen.h"
#include "foundation/CvnlfFFTSSE2.h"
#include "foundation/CvnlfFFTSSE3.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfPackedSpectrum.h"
#include "foundation/ia32/CvnlfFFTIntel.h"
#include "foundation/ia32/CvnlfFFTSSE.h"
#include "foundation/ia32/VnlfX87Kernels.h"
#include "platform/primitives/PrimitiveKernelSet.h"

// The generic set of the 32-bit build: arrays aligned to 4 bytes (its object
// alignment) and the scalar phase wrap of level 1.
void vnlfWriteGenericSet(VnlfFunctionTable& table)
{
    using namespace vnlfGeneric;
    table.vnlfAllocFloats = vnlfAllocFloats;
    table.vnlfFreeFloats = vnlfFreeFloats;
    table.vnlfSetZero = vnlfSetZero;
    table.vnlfFindMax = vnlfFindMax;
    table.vnlfMean = vnlfMean;
    table.vnlfStdDev = vnlfStdDev;
    table.vnlfElementMax = vnlfElementMax;
    table.vnlfAdd = vnlfAdd;
    table.vnlfAddScalar = vnlfAddScalar;
    table.vnlfSub = vnlfSub;
    table.vnlfMul = vnlfMul;
    table.vnlfMulScalar = vnlfMulScalar;
    table.vnlfDiv = vnlfDiv;
    table.vnlfMulAdd = vnlfMulAdd;
    table.vnlfAbs = vnlfAbs;
    table.vnlfExp = vnlfExp;
    table.vnlfSqrt = vnlfSqrt;
    table.vnlfThresholdLog = vnlfThresholdLog;
    table.vnlfDotProduct = vnlfDotProduct;
    table.vnlfThresholdBelow = vnlfThresholdBelow;
    table.vnlfThresholdAbove = vnlfThresholdAbove;
    table.vnlfSplitToPacked = vnlfSplitToPacked;
    table.vnlfPackedToSplit = vnlfPackedToSplit;
    table.vnlfAddComplex = vnlfAddComplex;
    table.vnlfMulComplex = vnlfMulComplex;
    table.vnlfNoOp = vnlfNoOp;
    table.vnlfPhase = vnlfPhase;
    table.vnlfMulAddComplex = vnlfMulAddComplex;
    table.vnlfMagnitude = vnlfMagnitude;
    table.vnlfConjugate = vnlfConjugate;
    table.vnlfWrapPhase = vnlfX87::vnlfWrapPhase;
    table.vnlfSinCos = vnlfSinCos;
    table.vnlfCreateFFT = vnlfCreateFFT;
    table.vnlfDestroyFFT = vnlfDestroyFFT;
    table.vnlfCreateCcf = vnlfCreateCcf;
    table.vnlfDestroyCcf = vnlfDestroyCcf;
}

namespace
{
// Every level of this build allocates for 16-byte vectors.
float* allocFloats16(int count)
{
    return vnlfGeneric::allocFloatsAligned(count, 16);
}

// Slots 2 to 20, 24, 26 to 28, 30 and 31; slots 1, 21 to 23, 25 and 29 keep
// the generic entries.
void writeKernelSet(VnlfFunctionTable& table, const PrimitiveKernelSet& set)
{
    table.vnlfSetZero = set.setZero;
    table.vnlfFindMax = set.findMax;
    table.vnlfMean = set.mean;
    table.vnlfStdDev = set.stdDev;
    table.vnlfElementMax = set.elementMax;
    table.vnlfAdd = set.add;
    table.vnlfAddScalar = set.addScalar;
    table.vnlfSub = set.sub;
    table.vnlfMul = set.mul;
    table.vnlfMulScalar = set.mulScalar;
    table.vnlfDiv = set.div;
    table.vnlfMulAdd = set.mulAdd;
    table.vnlfAbs = set.abs;
    table.vnlfExp = set.exp;
    table.vnlfSqrt = set.sqrt;
    table.vnlfThresholdLog = set.thresholdLog;
    table.vnlfDotProduct = set.dotProduct;
    table.vnlfThresholdBelow = set.thresholdBelow;
    table.vnlfThresholdAbove = set.thresholdAbove;
    table.vnlfMulComplex = set.mulComplex;
    table.vnlfPhase = set.phase;
    table.vnlfMulAddComplex = set.mulAddComplex;
    table.vnlfMagnitude = set.magnitude;
    table.vnlfWrapPhase = set.wrapPhase;
    table.vnlfSinCos = set.sinCos;
}

template <class FFTClass>
void writeLevel(VnlfFunctionTable& table, const PrimitiveKernelSet& set)
{
    table.vnlfAllocFloats = allocFloats16;
    writeKernelSet(table, set);
    table.vnlfCreateFFT = vnlfCreateFFTOf<FFTClass>;
    table.vnlfDestroyFFT = vnlfDestroyFFTOf<FFTClass>;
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
