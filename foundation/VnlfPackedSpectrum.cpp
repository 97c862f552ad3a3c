/*
 * Implements the generic operations on the packed real-FFT layout. Pair 0 carries DC and Nyquist
 * as two independent reals, and pairs 1 onward are complex bins, so each complex kernel handles
 * pair 0 outside its loop. The complex add defers to the table's vnlfAdd, so it runs the installed
 * level's add.
 */
#include "foundation/VnlfPackedSpectrum.h"

#include "foundation/VnlfFunctionTable.h"

#include <cmath>

namespace vnlfGeneric
{
namespace
{
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMinusInvTwoPi = -0.15915494f;
} // namespace

void vnlfSplitToPacked(float* packed, const float* re, const float* im, int fftSize)
{
    const int half = fftSize >> 1;
    // Nyquist takes the imaginary position of pair 0, and bin 1 reads im[0], so im has no DC
    // entry: for fftSize 8, re[0..4] and im[0..2] fill packed[0..7].
    packed[0] = re[0];
    packed[1] = re[half];
    for (int k = 1; k < half; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void vnlfPackedToSplit(float* re, float* im, const float* packed, int fftSize)
{
    const int half = fftSize >> 1;
    for (int k = 1; k < half; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
    re[0] = packed[0];
    re[half] = packed[1];
}

void vnlfAddComplex(float* srcDst, const float* src, int pairs)
{
    // Component-wise, the complex sum equals the real sum over 2×pairs floats, pair 0 included.
    vnlfFunctionTable.vnlfAdd(srcDst, src, 2 * pairs);
}

void vnlfMulComplex(float* srcDst, const float* src, int pairs)
{
    // DC and Nyquist are real, so pair 0 multiplies each component separately, not as a complex
    // number.
    srcDst[0] = srcDst[0] * src[0];
    srcDst[1] = srcDst[1] * src[1];
    for (int k = 1; k < pairs; ++k)
    {
        const float a = srcDst[2 * k];
        const float b = srcDst[2 * k + 1];
        const float c = src[2 * k];
        const float d = src[2 * k + 1];
        // (a+bi)(c+di): for (1+2i)(3+4i) this gives -5 and 10.
        srcDst[2 * k] = a * c - b * d;
        srcDst[2 * k + 1] = a * d + b * c;
    }
}

void vnlfPhase(float* out, const float* packed, int pairs)
{
    out[0] = kPi;
    for (int k = 1; k < pairs; ++k)
        out[k] = std::atan2(packed[2 * k + 1], packed[2 * k]);
}

void vnlfMulAddComplex(float* acc, const float* a, const float* b, int pairs)
{
    acc[0] = a[0] * b[0] + acc[0];
    acc[1] = a[1] * b[1] + acc[1];
    for (int k = 1; k < pairs; ++k)
    {
        const float ar = a[2 * k];
        const float ai = a[2 * k + 1];
        const float br = b[2 * k];
        const float bi = b[2 * k + 1];
        acc[2 * k] = (ar * br - ai * bi) + acc[2 * k];
        acc[2 * k + 1] = (ar * bi + ai * br) + acc[2 * k + 1];
    }
}

void vnlfMagnitude(float* out, const float* packed, int pairs)
{
    out[0] = std::fabs(packed[0]);
    for (int k = 1; k < pairs; ++k)
    {
        const float re = packed[2 * k];
        const float im = packed[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im);
    }
}

void vnlfConjugate(float* packed, int fftSize)
{
    // Only bins 1 to fftSize/2-1 carry an imaginary part; DC and Nyquist in packed[0] and
    // packed[1] stay unchanged.
    if (fftSize < 4)
        return;
    for (int k = 1; k < fftSize / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
}

void vnlfWrapPhase(float* out, const float* in, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float shifted = in[i] + kPi;
        // For 4.0: shifted ≈ 7.1416, floor(-1.1366) = -2, and -12.5664 + 7.1416 + 3.1416 ≈
        // -2.2832, which is 4 - 2pi.
        out[i] = (std::floor(shifted * kMinusInvTwoPi) * kTwoPi + shifted) + kPi;
    }
}
} // namespace vnlfGeneric
