#pragma once

// The generic level: plain loops that define every operation's result.
namespace vnlfGeneric
{
float* vnlfAllocFloats(int count);
void vnlfFreeFloats(float** array);
void vnlfSetZero(float* p, int count);
void vnlfFindMax(const float* src, float* maxOut, int* indexOut, int count);
void vnlfMean(const float* src, float* out, int count);
void vnlfStdDev(const float* src, float* out, int count);
void vnlfElementMax(float* srcDst, const float* src, int count);
void vnlfAdd(float* srcDst, const float* src, int count);
void vnlfAddScalar(float* srcDst, float value, int count);
void vnlfSub(float* srcDst, const float* src, int count);
void vnlfMul(float* srcDst, const float* src, int count);
void vnlfMulScalar(float* srcDst, float value, int count);
void vnlfDiv(float* srcDst, const float* src, int count);
void vnlfMulAdd(float* srcDst, const float* a, const float* b, int count);
void vnlfAbs(float* p, int count);
void vnlfExp(float* p, int count);
void vnlfSqrt(float* p, int count);
void vnlfThresholdLog(float* p, float level, float value, int count);
void vnlfDotProduct(const float* a, const float* b, float* out, int count);
void vnlfThresholdBelow(float* p, float level, float value, int count);
void vnlfThresholdAbove(float* p, float level, float value, int count);
void vnlfNoOp();
void vnlfSinCos(float* sinOut, float* cosOut, const float* in, int count);

// The start value of vnlfFindMax: the float nearest to -1.0e37.
constexpr float kFindMaxStart = -1.0e37f;

// float arrays of count elements at the given alignment through the hooks;
// null for a count whose byte size does not fit an int.
float* allocFloatsAligned(int count, int alignment);
} // namespace vnlfGeneric
