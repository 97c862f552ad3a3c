/*
 * Copies function addresses into the table in two layers. vnlfWriteGenericSlots fills every slot
 * from the generic kernels and factories, taking the phase wrap from the caller so each build
 * passes its own. vnlfWriteKernelSlots then overlays a level's PrimitiveKernelSet on the numeric
 * slots. It leaves allocation, free, the layout conversions, the complex add, the no-op, the
 * conjugate and the factories as they were, so the generic layer must be written first.
 */
#include "foundation/VnlfTableSlots.h"

#include "foundation/CvnlfCcf_If.h"
#include "foundation/CvnlfFFTGen.h"
#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfPackedSpectrum.h"
#include "platform/primitives/PrimitiveKernelSet.h"

void vnlfWriteGenericSlots(VnlfFunctionTable& table, VnlfWrapPhaseKernel wrapPhase)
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
    // This is the only generic slot that differs by build: the 64-bit set passes
    // vnlfGeneric::vnlfWrapPhase and the 32-bit set vnlfX87::vnlfWrapPhase.
    table.vnlfWrapPhase = wrapPhase;
    table.vnlfSinCos = vnlfSinCos;
    // A level replaces the FFT pair, slots 32 and 33, through vnlfWriteLevelSlots but keeps these
    // Ccf factories.
    table.vnlfCreateFFT = vnlfCreateFFT;
    table.vnlfDestroyFFT = vnlfDestroyFFT;
    table.vnlfCreateCcf = vnlfCreateCcf;
    table.vnlfDestroyCcf = vnlfDestroyCcf;
}

void vnlfWriteKernelSlots(VnlfFunctionTable& table, const PrimitiveKernelSet& set)
{
    // Slot 23 is not overwritten, yet the generic complex add calls the table's vnlfAdd, so after
    // this overlay it also runs the level's add.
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
    // At 32-bit level 1 this slot and vnlfMulAddComplex are overwritten again after this call with
    // scalar extended-precision kernels.
    table.vnlfWrapPhase = set.wrapPhase;
    table.vnlfSinCos = set.sinCos;
}
