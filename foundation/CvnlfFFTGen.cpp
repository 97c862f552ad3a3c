#include "foundation/CvnlfFFTGen.h"

#include "foundation/VnlfGenericKernels.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace
{
constexpr int kTableAlignment = 16;

int* allocInts(int count)
{
    const long long bytes = static_cast<long long>(count) * static_cast<long long>(sizeof(int));
    if (bytes > INT_MAX)
        return nullptr;
    return static_cast<int*>(vnlfMemAlloc(static_cast<int>(bytes), kTableAlignment));
}

int log2Of(int powerOfTwo)
{
    int order = 0;
    while ((1 << order) < powerOfTwo)
        ++order;
    return order;
}

// The span of the first radix-4 stage: 2 after a radix-2 stage (odd order), else 1.
int firstRadix4Span(int points)
{
    return (log2Of(points) % 2 == 1) ? 2 : 1;
}

int stageTwiddleFloats(int points)
{
    int floats = 0;
    for (int span = firstRadix4Span(points); span <= points / 4; span *= 4)
        floats += 6 * span;
    return floats;
}

// Calls visit(i, j) for every index pair i < j of 0 .. points-1 whose bits
// are each other's reverse.
template <class Visit>
void forEachBitReversedPair(int points, Visit visit)
{
    for (int i = 0, j = 0; i < points; ++i)
    {
        if (i < j)
            visit(i, j);
        int bit = points >> 1;
        while (bit > 0 && (j & bit) != 0)
        {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

// All indices but the bit palindromes, of which there are 2^ceil(bits/2), pair up.
int bitReversedPairCount(int points)
{
    const int palindromes = 1 << ((log2Of(points) + 1) / 2);
    return (points - palindromes) / 2;
}

// Swaps the complex values at the float offsets of each pair.
void bitReverse(float* a, const int* swaps, int pairCount)
{
    for (int p = 0; p < 2 * pairCount; p += 2)
    {
        float* const x = a + swaps[p];
        float* const y = a + swaps[p + 1];
        std::swap(x[0], y[0]);
        std::swap(x[1], y[1]);
    }
}

void radix2Stage(float* a, int points)
{
    for (int j = 0; j < 2 * points; j += 4)
    {
        const float r0 = a[j], i0 = a[j + 1], r1 = a[j + 2], i1 = a[j + 3];
        a[j] = r0 + r1;
        a[j + 1] = i0 + i1;
        a[j + 2] = r0 - r1;
        a[j + 3] = i0 - i1;
    }
}

// z × e^(∓iθ) with (c, s) = (cos θ, sin θ): minus for the forward kernel.
template <bool Inverse>
void rotate(float& re, float& im, float c, float s)
{
    const float r = re, i = im;
    if (Inverse)
    {
        re = c * r - s * i;
        im = c * i + s * r;
    }
    else
    {
        re = c * r + s * i;
        im = c * i - s * r;
    }
}

// One radix-4 stage over blocks of 4·span values: the four sub-spectra at
// offsets 0, span, 2·span, 3·span hold the residues 0, 2, 1, 3 of the block's
// input, as the bit-reversed order leaves them.
template <bool Inverse>
void radix4Stage(float* a, int points, int span, const float* twiddles)
{
    const int block = 4 * span;
    for (int start = 0; start < points; start += block)
    {
        for (int k = 0; k < span; ++k)
        {
            float* const p0 = a + 2 * (start + k);
            float* const p1 = p0 + 2 * span;
            float* const p2 = p1 + 2 * span;
            float* const p3 = p2 + 2 * span;
            const float* const w = twiddles + 6 * k;
            float br = p1[0], bi = p1[1], cr = p2[0], ci = p2[1], dr = p3[0], di = p3[1];
            rotate<Inverse>(br, bi, w[2], w[3]);
            rotate<Inverse>(cr, ci, w[0], w[1]);
            rotate<Inverse>(dr, di, w[4], w[5]);
            const float sumR = p0[0] + br, sumI = p0[1] + bi;
            const float difR = p0[0] - br, difI = p0[1] - bi;
            const float cdSumR = cr + dr, cdSumI = ci + di;
            // i·(c - d) for the inverse kernel, -i·(c - d) for the forward one.
            const float turnR = Inverse ? di - ci : ci - di;
            const float turnI = Inverse ? cr - dr : dr - cr;
            p0[0] = sumR + cdSumR;
            p0[1] = sumI + cdSumI;
            p2[0] = sumR - cdSumR;
            p2[1] = sumI - cdSumI;
            p1[0] = difR + turnR;
            p1[1] = difI + turnI;
            p3[0] = difR - turnR;
            p3[1] = difI - turnI;
        }
    }
}

template <bool Inverse>
void complexStages(float* a, int points, const float* twiddles)
{
    const int firstSpan = firstRadix4Span(points);
    if (firstSpan == 2)
        radix2Stage(a, points);
    for (int span = firstSpan; span <= points / 4; span *= 4)
    {
        radix4Stage<Inverse>(a, points, span, twiddles);
        twiddles += 6 * span;
    }
}
} // namespace

CvnlfFFTGen::CvnlfFFTGen(int length, int zeroPadFactor, int windowType)
    : CvnlfFFT_If(length, zeroPadFactor, windowType), halfSize(fftSize / 2), swapCount(bitReversedPairCount(halfSize))
{
    stageTwiddles = vnlfGeneric::allocFloatsAligned(std::max(stageTwiddleFloats(halfSize), 1), kTableAlignment);
    splitTwiddles = vnlfGeneric::allocFloatsAligned(2 * (halfSize / 2 + 1), kTableAlignment);
    bitReversalSwaps = allocInts(std::max(2 * swapCount, 1));
    if (stageTwiddles == nullptr || splitTwiddles == nullptr || bitReversalSwaps == nullptr)
    {
        status = kStatusOutOfMemory;
        return;
    }
    buildTables();
}

CvnlfFFTGen::~CvnlfFFTGen()
{
    vnlfMemFree(stageTwiddles);
    vnlfMemFree(splitTwiddles);
    vnlfMemFree(bitReversalSwaps);
}

// Angles in double precision, so every table entry is the nearest float.
void CvnlfFFTGen::buildTables()
{
    const double twoPi = 6.283185307179586476925;
    float* w = stageTwiddles;
    for (int span = firstRadix4Span(halfSize); span <= halfSize / 4; span *= 4)
    {
        for (int k = 0; k < span; ++k)
        {
            for (int multiple = 1; multiple <= 3; ++multiple)
            {
                const double theta = twoPi * multiple * k / (4.0 * span);
                *w++ = static_cast<float>(std::cos(theta));
                *w++ = static_cast<float>(std::sin(theta));
            }
        }
    }
    for (int k = 0; k <= halfSize / 2; ++k)
    {
        const double theta = twoPi * k / fftSize;
        splitTwiddles[2 * k] = static_cast<float>(std::cos(theta));
        splitTwiddles[2 * k + 1] = static_cast<float>(std::sin(theta));
    }
    int* swap = bitReversalSwaps;
    forEachBitReversedPair(halfSize, [&swap](int i, int j) {
        *swap++ = 2 * i;
        *swap++ = 2 * j;
    });
}

void CvnlfFFTGen::forward(float* out, const float* in)
{
    loadWindowedBlock(out, in);
    complexFFT(out, false);
    splitForward(out);
}

void CvnlfFFTGen::inverse(float* out, const float* in)
{
    if (out != in)
        std::copy(in, in + fftSize, out);
    splitInverse(out);
    complexFFT(out, true);
}

VnlStatus CvnlfFFTGen::createPlan()
{
    return kStatusOk;
}

void CvnlfFFTGen::destroyPlan()
{
}

void CvnlfFFTGen::complexFFT(float* a, bool inverse) const
{
    bitReverse(a, bitReversalSwaps, swapCount);
    if (inverse)
        complexStages<true>(a, halfSize, stageTwiddles);
    else
        complexStages<false>(a, halfSize, stageTwiddles);
}

// Z = FFT of z[j] = x[2j] + i·x[2j+1]. With E = (Z[k] + conj Z[m-k]) / 2 and
// O = (Z[k] - conj Z[m-k]) / 2i the spectra of the even and odd samples,
// X[k] = E + W^k·O and X[m-k] = conj(E - W^k·O), W = e^(-2πi/N).
void CvnlfFFTGen::splitForward(float* a) const
{
    const float dcRe = a[0], dcIm = a[1];
    a[0] = dcRe + dcIm;
    a[1] = dcRe - dcIm;
    const int m = halfSize;
    for (int k = 1; k < m - k; ++k)
    {
        const int j = m - k;
        const float zr = a[2 * k], zi = a[2 * k + 1], yr = a[2 * j], yi = a[2 * j + 1];
        const float er = 0.5f * (zr + yr), ei = 0.5f * (zi - yi);
        const float odr = 0.5f * (zi + yi), odi = 0.5f * (yr - zr);
        const float c = splitTwiddles[2 * k], s = splitTwiddles[2 * k + 1];
        const float tr = c * odr + s * odi, ti = c * odi - s * odr;
        a[2 * k] = er + tr;
        a[2 * k + 1] = ei + ti;
        a[2 * j] = er - tr;
        a[2 * j + 1] = ti - ei;
    }
    if (m >= 2)
        a[m + 1] = -a[m + 1];
}

// The split step undone, twice over so that the half-size inverse FFT
// returns N × the signal: Z'[k] = P + i·Q and Z'[m-k] = conj P + i·conj Q with
// P = X[k] + conj X[m-k] and Q = (X[k] - conj X[m-k])·conj W^k.
void CvnlfFFTGen::splitInverse(float* a) const
{
    const float dc = a[0], nyquist = a[1];
    a[0] = dc + nyquist;
    a[1] = dc - nyquist;
    const int m = halfSize;
    for (int k = 1; k < m - k; ++k)
    {
        const int j = m - k;
        const float xr = a[2 * k], xi = a[2 * k + 1], yr = a[2 * j], yi = a[2 * j + 1];
        const float pr = xr + yr, pi = xi - yi;
        const float dr = xr - yr, di = xi + yi;
        const float c = splitTwiddles[2 * k], s = splitTwiddles[2 * k + 1];
        const float qr = c * dr - s * di, qi = c * di + s * dr;
        a[2 * k] = pr - qi;
        a[2 * k + 1] = pi + qr;
        a[2 * j] = pr + qi;
        a[2 * j + 1] = qr - pi;
    }
    if (m >= 2)
    {
        a[m] = 2.0f * a[m];
        a[m + 1] = -2.0f * a[m + 1];
    }
}

namespace vnlfGeneric
{
VnlStatus vnlfCreateFFT(CvnlfFFT_If** out, int length, int zeroPadFactor, int windowType)
{
    return vnlfCreateFFTOf<CvnlfFFTGen>(out, length, zeroPadFactor, windowType);
}

VnlStatus vnlfDestroyFFT(CvnlfFFT_If** fft)
{
    return vnlfDestroyFFTOf<CvnlfFFTGen>(fft);
}
} // namespace vnlfGeneric
