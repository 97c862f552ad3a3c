#include "foundation/VnlfLevelSets.h"

#include "foundation/CvnlfCcf_If.h"
#include "foundation/CvnlfFFTGen.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfPackedSpectrum.h"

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
    table.vnlfWrapPhase = vnlfWrapPhase;
    table.vnlfSinCos = vnlfSinCos;
    table.vnlfCreateFFT = vnlfCreateFFT;
    table.vnlfDestroyFFT = vnlfDestroyFFT;
    table.vnlfCreateCcf = vnlfCreateCcf;
    table.vnlfDestroyCcf = vnlfDestroyCcf;
}

bool vnlfWriteLevelSet(VnlfFunctionTable&, int)
{
    return false;
}
