#pragma once

// Generic operations on the packed spectrum of an N-point real signal:
// packed[0] = DC, packed[1] = Nyquist, packed[2k], packed[2k+1] = re, im of
// bin k for k = 1 .. N/2-1. Counted in pairs, pair 0 holds the two reals.
namespace vnlfGeneric
{
void vnlfSplitToPacked(float* packed, const float* re, const float* im, int fftSize);
void vnlfPackedToSplit(float* re, float* im, const float* packed, int fftSize);
void vnlfAddComplex(float* srcDst, const float* src, int pairs);
void vnlfMulComplex(float* srcDst, const float* src, int pairs);
void vnlfPhase(float* out, const float* packed, int pairs);
void vnlfMulAddComplex(float* acc, const float* a, const float* b, int pairs);
void vnlfMagnitude(float* out, const float* packed, int pairs);
void vnlfConjugate(float* packed, int fftSize);
// out = (floor((in + pi) × -1/(2pi)) × 2pi + (in + pi)) + pi, each step a
// float operation in this order: every wrap of the system runs this slot.
void vnlfWrapPhase(float* out, const float* in, int count);
} // namespace vnlfGeneric
