/*
 * Provides the plain scalar loops that the generic level installs and that define each operation's
 * result. Allocation goes through the process-wide memory hooks. The other functions are
 * independent loops over count elements, most writing in place into their first argument. A count
 * of zero or less runs no loop, though scalar outputs are still written.
 */
#include "foundation/VnlfGenericKernels.h"

#include "foundation/VnlfMemHooks.h"

#include <climits>
#include <cmath>

namespace vnlfGeneric
{
float* allocFloatsAligned(int count, int alignment)
{
    // Widening to long long keeps the size exact: count 600000000 gives 2400000000 bytes, above
    // INT_MAX, so null is returned instead of a wrapped int.
    const long long bytes = static_cast<long long>(count) * static_cast<long long>(sizeof(float));
    if (bytes > INT_MAX)
        return nullptr;
    return static_cast<float*>(vnlfMemAlloc(static_cast<int>(bytes), alignment));
}

float* vnlfAllocFloats(int count)
{
    return allocFloatsAligned(count, kVnlfObjectAlignment);
}

void vnlfFreeFloats(float** array)
{
    // Nulling the caller's pointer after the free makes a second call on the same variable do
    // nothing.
    if (*array != nullptr)
        vnlfMemFree(*array);
    *array = nullptr;
}

void vnlfSetZero(float* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = 0.0f;
}

void vnlfFindMax(const float* src, float* maxOut, int* indexOut, int count)
{
    // Starting at kFindMaxStart rather than src[0] lets an empty array return that value with
    // index 0.
    float best = kFindMaxStart;
    int index = 0;
    for (int i = 0; i < count; ++i)
    {
        // Using >= rather than > makes the last equal maximum win: {2, 5, 5} gives 5 at index 2.
        if (src[i] >= best)
        {
            best = src[i];
            index = i;
        }
    }
    *maxOut = best;
    *indexOut = index;
}

void vnlfMean(const float* src, float* out, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += src[i];
    *out = sum / static_cast<float>(count);
}

void vnlfStdDev(const float* src, float* out, int count)
{
    // A non-positive count returns negative zero without reading src.
    if (count <= 0)
    {
        *out = -0.0f;
        return;
    }
    float mean = 0.0f;
    vnlfMean(src, &mean, count);
    float squares = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = src[i] - mean;
        squares += d * d;
    }
    *out = std::sqrt(squares / static_cast<float>(count - 1));
}

void vnlfElementMax(float* srcDst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] > src[i] ? srcDst[i] : src[i];
}

void vnlfAdd(float* srcDst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] + src[i];
}

void vnlfAddScalar(float* srcDst, float value, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] + value;
}

void vnlfSub(float* srcDst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] - src[i];
}

void vnlfMul(float* srcDst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] * src[i];
}

void vnlfMulScalar(float* srcDst, float value, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] * value;
}

void vnlfDiv(float* srcDst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
        srcDst[i] = srcDst[i] / src[i];
}

void vnlfMulAdd(float* srcDst, const float* a, const float* b, int count)
{
    // The product is added to the existing destination, so srcDst accumulates across calls.
    for (int i = 0; i < count; ++i)
        srcDst[i] = a[i] * b[i] + srcDst[i];
}

void vnlfAbs(float* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = std::fabs(p[i]);
}

void vnlfExp(float* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = std::exp(p[i]);
}

void vnlfSqrt(float* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = std::sqrt(p[i]);
}

void vnlfThresholdLog(float* p, float level, float value, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Elements below level become value before the log: with level and value both 1e-10, an
        // element of 0 gives log(1e-10) rather than -infinity.
        const float x = level > p[i] ? value : p[i];
        p[i] = std::log(x);
    }
}

void vnlfDotProduct(const float* a, const float* b, float* out, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += a[i] * b[i];
    *out = sum;
}

void vnlfThresholdBelow(float* p, float level, float value, int count)
{
    // Strictly below; an element equal to level is kept, as it is in vnlfThresholdAbove.
    for (int i = 0; i < count; ++i)
        if (p[i] < level)
            p[i] = value;
}

void vnlfThresholdAbove(float* p, float level, float value, int count)
{
    for (int i = 0; i < count; ++i)
        if (p[i] > level)
            p[i] = value;
}

// Fills slot 25 and does nothing.
void vnlfNoOp()
{
}

void vnlfSinCos(float* sinOut, float* cosOut, const float* in, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i];
        sinOut[i] = std::sin(x);
        cosOut[i] = std::cos(x);
    }
}
} // namespace vnlfGeneric
