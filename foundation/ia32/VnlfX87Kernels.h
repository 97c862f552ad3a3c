#pragma once

// The 32-bit build's scalar kernels of level 1, which its generic level shares
// for the phase wrap: sums are formed at the x87 unit's extended precision and
// rounded to float once, when they are stored.
namespace vnlfX87
{
// acc += a × b on packed spectra: pair 0 as two reals, the others as complex
// numbers; pair 0 only for pairs of 1 or fewer.
void vnlfMulAddComplex(float* acc, const float* a, const float* b, int pairs);

// out = floor((in + pi) × -1/(2pi)) × 2pi + (in + pi) + pi, with in + pi and
// the product rounded to float and the sum rounded once.
void vnlfWrapPhase(float* out, const float* in, int count);
} // namespace vnlfX87
