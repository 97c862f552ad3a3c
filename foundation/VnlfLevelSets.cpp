#include "foundation/VnlfLevelSets.h"

#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfGenericKernels.h"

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
    table.vnlfNoOp = vnlfNoOp;
    table.vnlfSinCos = vnlfSinCos;
}

bool vnlfWriteLevelSet(VnlfFunctionTable&, int)
{
    return false;
}
