// Kernel source of the processor levels, compiled once per level with exactly
// that level's instruction-set flags (PrimitiveKernelsSSE2.cpp and its
// siblings). Everything but the exported set has internal linkage, and no
// standard-library header is included: an inline function with external
// linkage could be merged with a copy compiled for a higher level and then
// run on a processor that lacks its instructions.
//
// Element-wise kernels give the generic level's results bit for bit, but for
// the exponential, the logarithm and the phase, which run in lanes within a
// few roundings of the runtime library; the sums of mean, standard deviation
// and dot product run in parallel lanes.
// Loads and stores are unaligned throughout: callers pass offset pointers.

#include "platform/primitives/PrimitiveKernelSet.h"

#include <immintrin.h>

#ifndef PRIM_KERNEL_SET
#error "PRIM_KERNEL_SET names the kernel set of the level being built"
#endif

namespace
{
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMinusInvTwoPi = -0.15915494f;
constexpr float kFindMaxStart = -1.0e37f;

#if defined(__AVX__)

using Vec = __m256;
constexpr int kLanes = 8;

inline Vec vLoad(const float* p) { return _mm256_loadu_ps(p); }
inline void vStore(float* p, Vec v) { _mm256_storeu_ps(p, v); }
inline Vec vSet(float x) { return _mm256_set1_ps(x); }
inline Vec vZero() { return _mm256_setzero_ps(); }
inline Vec vAdd(Vec a, Vec b) { return _mm256_add_ps(a, b); }
inline Vec vSub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
inline Vec vMul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
inline Vec vDiv(Vec a, Vec b) { return _mm256_div_ps(a, b); }
inline Vec vSqrt(Vec a) { return _mm256_sqrt_ps(a); }
inline Vec vMax(Vec a, Vec b) { return _mm256_max_ps(a, b); }
inline Vec vAnd(Vec a, Vec b) { return _mm256_and_ps(a, b); }
inline Vec vAndNot(Vec mask, Vec a) { return _mm256_andnot_ps(mask, a); }
inline Vec vOr(Vec a, Vec b) { return _mm256_or_ps(a, b); }
inline Vec vLess(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline Vec vGreater(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
inline Vec vEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
// Bitwise: GCC folds a 256-bit blendv into a vector condition that AVX
// without AVX2 can only lower element by element.
inline Vec vSelect(Vec mask, Vec ifTrue, Vec ifFalse)
{
    return _mm256_or_ps(_mm256_and_ps(mask, ifTrue), _mm256_andnot_ps(mask, ifFalse));
}
inline int vMask(Vec mask) { return _mm256_movemask_ps(mask); }
inline Vec vFloor(Vec a) { return _mm256_floor_ps(a); }
inline Vec vDupReal(Vec v) { return _mm256_moveldup_ps(v); }
inline Vec vDupImag(Vec v) { return _mm256_movehdup_ps(v); }
inline Vec vSwapPairs(Vec v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline Vec vSubAdd(Vec a, Vec b) { return _mm256_addsub_ps(a, b); }

inline Vec vMin(Vec a, Vec b) { return _mm256_min_ps(a, b); }
inline Vec vUnordered(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }

// The integer steps below run on 128-bit halves: AVX has no 256-bit integer
// arithmetic.

// 2^n for whole n in [-126, 127].
inline Vec vPow2(Vec n)
{
    const __m256i whole = _mm256_cvttps_epi32(n);
    const __m128i bias = _mm_set1_epi32(127);
    const __m128i low = _mm_slli_epi32(_mm_add_epi32(_mm256_castsi256_si128(whole), bias), 23);
    const __m128i high = _mm_slli_epi32(_mm_add_epi32(_mm256_extractf128_si256(whole, 1), bias), 23);
    return _mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
}

// The biased exponent field of a non-negative x, as a float.
inline Vec vExponentField(Vec x)
{
    const __m256i bits = _mm256_castps_si256(x);
    const __m128i low = _mm_srli_epi32(_mm256_castsi256_si128(bits), 23);
    const __m128i high = _mm_srli_epi32(_mm256_extractf128_si256(bits, 1), 23);
    return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
}

// All ones where the sign bit is set (-0.0 and negative NaNs included).
inline Vec vSignMask(Vec v)
{
    const __m128i low = _mm_srai_epi32(_mm_castps_si128(_mm256_castps256_ps128(v)), 31);
    const __m128i high = _mm_srai_epi32(_mm_castps_si128(_mm256_extractf128_ps(v, 1)), 31);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(low)), _mm_castsi128_ps(high), 1);
}

// kLanes (re, im) pairs from p into real and imaginary parts, in order.
inline void vLoadPairs(const float* p, Vec& re, Vec& im)
{
    const Vec low = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 8), 1);
    const Vec high = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 12), 1);
    re = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

#elif defined(__SSE__)

using Vec = __m128;
constexpr int kLanes = 4;

inline Vec vLoad(const float* p) { return _mm_loadu_ps(p); }
inline void vStore(float* p, Vec v) { _mm_storeu_ps(p, v); }
inline Vec vSet(float x) { return _mm_set1_ps(x); }
inline Vec vZero() { return _mm_setzero_ps(); }
inline Vec vAdd(Vec a, Vec b) { return _mm_add_ps(a, b); }
inline Vec vSub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
inline Vec vMul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
inline Vec vDiv(Vec a, Vec b) { return _mm_div_ps(a, b); }
inline Vec vSqrt(Vec a) { return _mm_sqrt_ps(a); }
inline Vec vMax(Vec a, Vec b) { return _mm_max_ps(a, b); }
inline Vec vAnd(Vec a, Vec b) { return _mm_and_ps(a, b); }
inline Vec vAndNot(Vec mask, Vec a) { return _mm_andnot_ps(mask, a); }
inline Vec vOr(Vec a, Vec b) { return _mm_or_ps(a, b); }
inline Vec vLess(Vec a, Vec b) { return _mm_cmplt_ps(a, b); }
inline Vec vGreater(Vec a, Vec b) { return _mm_cmpgt_ps(a, b); }
inline Vec vEqual(Vec a, Vec b) { return _mm_cmpeq_ps(a, b); }
inline int vMask(Vec mask) { return _mm_movemask_ps(mask); }

#if defined(__SSE2__)
// Each lane truncated toward zero (magnitudes below 2^31).
inline Vec vTruncate(Vec a) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(a)); }
#else
// SSE without SSE2 converts between floats and integers only in the 64-bit MMX
// registers, two lanes at a time. Every helper that uses them clears the MMX
// state before it returns, so that x87 code after it is unaffected.
inline Vec vTruncate(Vec a)
{
    const Vec truncated = _mm_cvtpi32x2_ps(_mm_cvttps_pi32(a), _mm_cvttps_pi32(_mm_movehl_ps(a, a)));
    _mm_empty();
    return truncated;
}
#endif

#if defined(__SSE4_1__)
inline Vec vSelect(Vec mask, Vec ifTrue, Vec ifFalse) { return _mm_blendv_ps(ifFalse, ifTrue, mask); }
inline Vec vFloor(Vec a) { return _mm_floor_ps(a); }
#else
inline Vec vSelect(Vec mask, Vec ifTrue, Vec ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

// A true floor without a rounding instruction: magnitudes from 2^23 on (and
// infinities and NaN) are whole already; below that, truncation is corrected
// downwards for negative fractions, and the sign of -0.0 is kept.
inline Vec vFloor(Vec a)
{
    const Vec signBit = _mm_set1_ps(-0.0f);
    const Vec whole = _mm_cmpnlt_ps(_mm_andnot_ps(signBit, a), _mm_set1_ps(8388608.0f));
    Vec truncated = vTruncate(a);
    truncated = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, a), _mm_set1_ps(1.0f)));
    truncated = _mm_or_ps(truncated, _mm_and_ps(a, signBit));
    return vSelect(whole, a, truncated);
}
#endif

#if defined(__SSE3__)
inline Vec vDupReal(Vec v) { return _mm_moveldup_ps(v); }
inline Vec vDupImag(Vec v) { return _mm_movehdup_ps(v); }
inline Vec vSubAdd(Vec a, Vec b) { return _mm_addsub_ps(a, b); }
#else
inline Vec vDupReal(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0)); }
inline Vec vDupImag(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)); }
inline Vec vSubAdd(Vec a, Vec b) { return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f))); }
#endif

inline Vec vSwapPairs(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

inline Vec vMin(Vec a, Vec b) { return _mm_min_ps(a, b); }
inline Vec vUnordered(Vec a, Vec b) { return _mm_cmpunord_ps(a, b); }

#if defined(__SSE2__)
// All ones where the sign bit is set (-0.0 and negative NaNs included).
inline Vec vSignMask(Vec v) { return _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(v), 31)); }

// 2^n for whole n in [-126, 127].
inline Vec vPow2(Vec n)
{
    const __m128i biased = _mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127));
    return _mm_castsi128_ps(_mm_slli_epi32(biased, 23));
}

// The biased exponent field of a non-negative x, as a float.
inline Vec vExponentField(Vec x) { return _mm_cvtepi32_ps(_mm_srli_epi32(_mm_castps_si128(x), 23)); }
#else
// The sign bit on 1.0 gives -1.0 exactly where it was set.
inline Vec vSignMask(Vec v)
{
    return _mm_cmplt_ps(_mm_or_ps(_mm_and_ps(v, _mm_set1_ps(-0.0f)), _mm_set1_ps(1.0f)), _mm_setzero_ps());
}

inline Vec vPow2(Vec n)
{
    const __m64 bias = _mm_set1_pi32(127);
    const __m64 low = _mm_slli_pi32(_mm_add_pi32(_mm_cvttps_pi32(n), bias), 23);
    const __m64 high = _mm_slli_pi32(_mm_add_pi32(_mm_cvttps_pi32(_mm_movehl_ps(n, n)), bias), 23);
    const Vec powers = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), &low), &high);
    _mm_empty();
    return powers;
}

inline Vec vExponentField(Vec x)
{
    __m64 halves[2];
    _mm_storel_pi(&halves[0], x);
    _mm_storeh_pi(&halves[1], x);
    const Vec field = _mm_cvtpi32x2_ps(_mm_srli_pi32(halves[0], 23), _mm_srli_pi32(halves[1], 23));
    _mm_empty();
    return field;
}
#endif

inline void vLoadPairs(const float* p, Vec& re, Vec& im)
{
    const Vec low = _mm_loadu_ps(p);
    const Vec high = _mm_loadu_ps(p + 4);
    re = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

#else

// Without SIMD instructions (level 1, x87 only): four lanes of plain floats,
// so that every kernel groups its elements as the SIMD builds do. Masks are
// lanes of all ones, handled as bits.
struct Vec
{
    float lane[4];
};
constexpr int kLanes = 4;

inline unsigned int bitsOf(float x) { return __builtin_bit_cast(unsigned int, x); }
inline float floatOf(unsigned int bits) { return __builtin_bit_cast(float, bits); }
inline float maskOf(bool set) { return floatOf(set ? 0xffffffffu : 0u); }

template <class Op>
inline Vec eachLane(Vec a, Op op)
{
    Vec r;
    for (int j = 0; j < kLanes; ++j)
        r.lane[j] = op(a.lane[j]);
    return r;
}

template <class Op>
inline Vec eachLane(Vec a, Vec b, Op op)
{
    Vec r;
    for (int j = 0; j < kLanes; ++j)
        r.lane[j] = op(a.lane[j], b.lane[j]);
    return r;
}

inline Vec vLoad(const float* p) { return Vec{{p[0], p[1], p[2], p[3]}}; }
inline void vStore(float* p, Vec v)
{
    for (int j = 0; j < kLanes; ++j)
        p[j] = v.lane[j];
}
inline Vec vSet(float x) { return Vec{{x, x, x, x}}; }
inline Vec vZero() { return vSet(0.0f); }
inline Vec vAdd(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x + y; }); }
inline Vec vSub(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x - y; }); }
inline Vec vMul(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x * y; }); }
inline Vec vDiv(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x / y; }); }
inline Vec vSqrt(Vec a) { return eachLane(a, [](float x) { return __builtin_sqrtf(x); }); }
// As the SIMD maximum and minimum: the second operand unless the first wins.
inline Vec vMax(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline Vec vMin(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline Vec vAnd(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return floatOf(bitsOf(x) & bitsOf(y)); }); }
inline Vec vAndNot(Vec mask, Vec a)
{
    return eachLane(mask, a, [](float m, float x) { return floatOf(~bitsOf(m) & bitsOf(x)); });
}
inline Vec vOr(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return floatOf(bitsOf(x) | bitsOf(y)); }); }
inline Vec vLess(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return maskOf(x < y); }); }
inline Vec vGreater(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return maskOf(x > y); }); }
inline Vec vEqual(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return maskOf(x == y); }); }
inline Vec vUnordered(Vec a, Vec b) { return eachLane(a, b, [](float x, float y) { return maskOf(x != x || y != y); }); }
inline Vec vSelect(Vec mask, Vec ifTrue, Vec ifFalse) { return vOr(vAnd(mask, ifTrue), vAndNot(mask, ifFalse)); }
inline int vMask(Vec mask)
{
    int bits = 0;
    for (int j = 0; j < kLanes; ++j)
        bits |= static_cast<int>(bitsOf(mask.lane[j]) >> 31) << j;
    return bits;
}
inline Vec vFloor(Vec a) { return eachLane(a, [](float x) { return __builtin_floorf(x); }); }
inline Vec vDupReal(Vec v) { return Vec{{v.lane[0], v.lane[0], v.lane[2], v.lane[2]}}; }
inline Vec vDupImag(Vec v) { return Vec{{v.lane[1], v.lane[1], v.lane[3], v.lane[3]}}; }
inline Vec vSwapPairs(Vec v) { return Vec{{v.lane[1], v.lane[0], v.lane[3], v.lane[2]}}; }
inline Vec vSubAdd(Vec a, Vec b)
{
    return Vec{{a.lane[0] - b.lane[0], a.lane[1] + b.lane[1], a.lane[2] - b.lane[2], a.lane[3] + b.lane[3]}};
}
inline Vec vSignMask(Vec v) { return eachLane(v, [](float x) { return maskOf((bitsOf(x) >> 31) != 0); }); }
inline Vec vPow2(Vec n)
{
    return eachLane(n, [](float x) { return floatOf(static_cast<unsigned int>(static_cast<int>(x) + 127) << 23); });
}
inline Vec vExponentField(Vec x)
{
    return eachLane(x, [](float y) { return static_cast<float>(static_cast<int>(bitsOf(y) >> 23)); });
}
inline void vLoadPairs(const float* p, Vec& re, Vec& im)
{
    re = Vec{{p[0], p[2], p[4], p[6]}};
    im = Vec{{p[1], p[3], p[5], p[7]}};
}

#endif

inline Vec vAbs(Vec a) { return vAnd(a, vSet(__builtin_bit_cast(float, 0x7fffffffu))); }

// Lanes added one after the other, lane 0 first.
inline float laneSum(Vec v)
{
    float lanes[kLanes];
    vStore(lanes, v);
    float sum = lanes[0];
    for (int j = 1; j < kLanes; ++j)
        sum += lanes[j];
    return sum;
}

inline float laneMax(Vec v)
{
    float lanes[kLanes];
    vStore(lanes, v);
    float best = lanes[0];
    for (int j = 1; j < kLanes; ++j)
        best = lanes[j] > best ? lanes[j] : best;
    return best;
}

// Two vectors of partial sums over the blocks, then the lanes, then the tail.
float sumOf(const float* src, int count)
{
    Vec even = vZero();
    Vec odd = vZero();
    int i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes)
    {
        even = vAdd(even, vLoad(src + i));
        odd = vAdd(odd, vLoad(src + i + kLanes));
    }
    float sum = laneSum(vAdd(even, odd));
    for (; i < count; ++i)
        sum += src[i];
    return sum;
}

void setZero(float* p, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(p + i, vZero());
    for (; i < count; ++i)
        p[i] = 0.0f;
}

// The last index holding the maximum, as the generic running comparison with
// >= finds it: the maximum first (NaN never wins, the start value takes part),
// then a backward search for the last element equal to it.
void findMax(const float* src, float* maxOut, int* indexOut, int count)
{
    Vec lanes = vSet(kFindMaxStart);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        lanes = vMax(vLoad(src + i), lanes);
    float best = laneMax(lanes);
    for (; i < count; ++i)
        best = src[i] > best ? src[i] : best;

    *maxOut = kFindMaxStart;
    *indexOut = 0;
    int j = count;
    for (; j > 0 && j % kLanes != 0; --j)
    {
        if (src[j - 1] == best)
        {
            *maxOut = src[j - 1];
            *indexOut = j - 1;
            return;
        }
    }
    const Vec target = vSet(best);
    for (j -= kLanes; j >= 0; j -= kLanes)
    {
        const int hits = vMask(vEqual(vLoad(src + j), target));
        if (hits != 0)
        {
            const int last = j + 31 - __builtin_clz(static_cast<unsigned int>(hits));
            *maxOut = src[last];
            *indexOut = last;
            return;
        }
    }
}

void mean(const float* src, float* out, int count)
{
    *out = (count > 0 ? sumOf(src, count) : 0.0f) / static_cast<float>(count);
}

void stdDev(const float* src, float* out, int count)
{
    if (count <= 0)
    {
        *out = -0.0f;
        return;
    }
    const float m = sumOf(src, count) / static_cast<float>(count);
    const Vec mv = vSet(m);
    Vec squares = vZero();
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Vec d = vSub(vLoad(src + i), mv);
        squares = vAdd(squares, vMul(d, d));
    }
    float sum = laneSum(squares);
    for (; i < count; ++i)
    {
        const float d = src[i] - m;
        sum += d * d;
    }
    *out = __builtin_sqrtf(sum / static_cast<float>(count - 1));
}

void dotProduct(const float* a, const float* b, float* out, int count)
{
    Vec even = vZero();
    Vec odd = vZero();
    int i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes)
    {
        even = vAdd(even, vMul(vLoad(a + i), vLoad(b + i)));
        odd = vAdd(odd, vMul(vLoad(a + i + kLanes), vLoad(b + i + kLanes)));
    }
    float sum = laneSum(vAdd(even, odd));
    for (; i < count; ++i)
        sum += a[i] * b[i];
    *out = sum;
}

void elementMax(float* srcDst, const float* src, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vMax(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] > src[i] ? srcDst[i] : src[i];
}

void add(float* srcDst, const float* src, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vAdd(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] + src[i];
}

void addScalar(float* srcDst, float value, int count)
{
    const Vec v = vSet(value);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vAdd(vLoad(srcDst + i), v));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] + value;
}

void sub(float* srcDst, const float* src, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vSub(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] - src[i];
}

void mul(float* srcDst, const float* src, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vMul(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] * src[i];
}

void mulScalar(float* srcDst, float value, int count)
{
    const Vec v = vSet(value);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vMul(vLoad(srcDst + i), v));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] * value;
}

void divide(float* srcDst, const float* src, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vDiv(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < count; ++i)
        srcDst[i] = srcDst[i] / src[i];
}

void mulAdd(float* srcDst, const float* a, const float* b, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(srcDst + i, vAdd(vMul(vLoad(a + i), vLoad(b + i)), vLoad(srcDst + i)));
    for (; i < count; ++i)
        srcDst[i] = a[i] * b[i] + srcDst[i];
}

void absolute(float* p, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(p + i, vAbs(vLoad(p + i)));
    for (; i < count; ++i)
        p[i] = __builtin_fabsf(p[i]);
}

// e^x in lanes, within a few roundings of the runtime library's expf, with its
// results for infinities, NaN, overflow and the denormal range: n = round(x /
// ln 2), the rest reduced by ln 2 in two parts, the polynomial of the
// single-precision exponential, then the scale 2^n in two normal factors so
// that a denormal result is rounded once.
inline Vec vExp(Vec x)
{
    x = vMin(vSet(89.0f), vMax(vSet(-104.0f), x));
    const Vec n = vFloor(vAdd(vMul(x, vSet(1.44269504f)), vSet(0.5f)));
    Vec r = vSub(x, vMul(n, vSet(0.693359375f)));
    r = vSub(r, vMul(n, vSet(-2.12194440e-4f)));
    const Vec z = vMul(r, r);
    Vec p = vAdd(vMul(vSet(1.9875691500e-4f), r), vSet(1.3981999507e-3f));
    p = vAdd(vMul(p, r), vSet(8.3334519073e-3f));
    p = vAdd(vMul(p, r), vSet(4.1665795894e-2f));
    p = vAdd(vMul(p, r), vSet(1.6666665459e-1f));
    p = vAdd(vMul(p, r), vSet(5.0000001201e-1f));
    p = vAdd(vAdd(vMul(p, z), r), vSet(1.0f));
    const Vec half = vFloor(vMul(n, vSet(0.5f)));
    return vMul(vMul(p, vPow2(half)), vPow2(vSub(n, half)));
}

// The natural logarithm in lanes, within a few roundings of logf and with its
// results for zeros, negatives, infinity, NaN and denormals: x = m·2^e with m
// in [sqrt(1/2), sqrt(2)), the polynomial of the single-precision logarithm
// in m - 1, and e·ln 2 added in two parts.
inline Vec vLog(Vec x)
{
    const Vec one = vSet(1.0f);
    const Vec denormal = vLess(x, vSet(1.17549435e-38f));
    const Vec normal = vSelect(denormal, vMul(x, vSet(8388608.0f)), x);
    Vec e = vSub(vExponentField(normal), vSelect(denormal, vSet(149.0f), vSet(126.0f)));
    Vec m = vOr(vAnd(normal, vSet(__builtin_bit_cast(float, 0x007fffffu))), vSet(0.5f));
    const Vec below = vLess(m, vSet(0.707106781f));
    e = vSub(e, vAnd(below, one));
    m = vSub(vAdd(m, vAnd(below, m)), one);
    const Vec z = vMul(m, m);
    Vec y = vSub(vMul(vSet(7.0376836292e-2f), m), vSet(1.1514610310e-1f));
    y = vAdd(vMul(y, m), vSet(1.1676998740e-1f));
    y = vSub(vMul(y, m), vSet(1.2420140846e-1f));
    y = vAdd(vMul(y, m), vSet(1.4249322787e-1f));
    y = vSub(vMul(y, m), vSet(1.6668057665e-1f));
    y = vAdd(vMul(y, m), vSet(2.0000714765e-1f));
    y = vSub(vMul(y, m), vSet(2.4999993993e-1f));
    y = vAdd(vMul(y, m), vSet(3.3333331174e-1f));
    y = vMul(vMul(y, m), z);
    y = vAdd(y, vMul(e, vSet(-2.12194440e-4f)));
    y = vSub(y, vMul(z, vSet(0.5f)));
    Vec result = vAdd(vAdd(m, y), vMul(e, vSet(0.693359375f)));

    const Vec infinity = vSet(__builtin_inff());
    result = vSelect(vEqual(x, vZero()), vSub(vZero(), infinity), result);
    result = vSelect(vLess(x, vZero()), vSet(__builtin_nanf("")), result);
    result = vSelect(vOr(vEqual(x, infinity), vUnordered(x, x)), x, result);
    return result;
}

// Applies a lane function in place to count floats; the last ones go through
// a padded copy, so that an element's result does not depend on its position.
template <class Lanes>
void inLanes(float* p, int count, Lanes lanes)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(p + i, lanes(vLoad(p + i)));
    if (i >= count)
        return;
    float rest[kLanes];
    for (int j = 0; j < kLanes; ++j)
        rest[j] = i + j < count ? p[i + j] : 1.0f;
    vStore(rest, lanes(vLoad(rest)));
    for (int j = 0; i + j < count; ++j)
        p[i + j] = rest[j];
}

void exponential(float* p, int count)
{
    inLanes(p, count, [](Vec x) { return vExp(x); });
}

void squareRoot(float* p, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        vStore(p + i, vSqrt(vLoad(p + i)));
    for (; i < count; ++i)
        p[i] = __builtin_sqrtf(p[i]);
}

void thresholdLog(float* p, float level, float value, int count)
{
    const Vec lv = vSet(level);
    const Vec vv = vSet(value);
    inLanes(p, count, [lv, vv](Vec x) { return vLog(vSelect(vGreater(lv, x), vv, x)); });
}

void thresholdBelow(float* p, float level, float value, int count)
{
    const Vec lv = vSet(level);
    const Vec vv = vSet(value);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Vec x = vLoad(p + i);
        vStore(p + i, vSelect(vLess(x, lv), vv, x));
    }
    for (; i < count; ++i)
        if (p[i] < level)
            p[i] = value;
}

void thresholdAbove(float* p, float level, float value, int count)
{
    const Vec lv = vSet(level);
    const Vec vv = vSet(value);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Vec x = vLoad(p + i);
        vStore(p + i, vSelect(vGreater(x, lv), vv, x));
    }
    for (; i < count; ++i)
        if (p[i] > level)
            p[i] = value;
}

// (a, b) × (c, d) on interleaved pairs: (ac - bd, bc + ad), each product
// rounded once, as the generic pairwise formula.
inline Vec vComplexProduct(Vec x, Vec y)
{
    return vSubAdd(vMul(x, vDupReal(y)), vMul(vSwapPairs(x), vDupImag(y)));
}

void mulComplex(float* srcDst, const float* src, int pairs)
{
    srcDst[0] = srcDst[0] * src[0];
    srcDst[1] = srcDst[1] * src[1];
    const int floats = 2 * pairs;
    int i = 2;
    for (; i + kLanes <= floats; i += kLanes)
        vStore(srcDst + i, vComplexProduct(vLoad(srcDst + i), vLoad(src + i)));
    for (; i < floats; i += 2)
    {
        const float a = srcDst[i], b = srcDst[i + 1], c = src[i], d = src[i + 1];
        srcDst[i] = a * c - b * d;
        srcDst[i + 1] = a * d + b * c;
    }
}

void mulAddComplex(float* acc, const float* a, const float* b, int pairs)
{
    acc[0] = a[0] * b[0] + acc[0];
    acc[1] = a[1] * b[1] + acc[1];
    const int floats = 2 * pairs;
    int i = 2;
    for (; i + kLanes <= floats; i += kLanes)
        vStore(acc + i, vAdd(vComplexProduct(vLoad(a + i), vLoad(b + i)), vLoad(acc + i)));
    for (; i < floats; i += 2)
    {
        const float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        acc[i] = (ar * br - ai * bi) + acc[i];
        acc[i + 1] = (ar * bi + ai * br) + acc[i + 1];
    }
}

// Pair 0 is handled on its own and the input is never written. In place,
// out[k .. k+kLanes-1] only overwrites floats of pairs already loaded.
void magnitude(float* out, const float* packed, int pairs)
{
    out[0] = __builtin_fabsf(packed[0]);
    int k = 1;
    for (; k + kLanes <= pairs; k += kLanes)
    {
        Vec re, im;
        vLoadPairs(packed + 2 * k, re, im);
        vStore(out + k, vSqrt(vAdd(vMul(re, re), vMul(im, im))));
    }
    for (; k < pairs; ++k)
    {
        const float re = packed[2 * k];
        const float im = packed[2 * k + 1];
        out[k] = __builtin_sqrtf(re * re + im * im);
    }
}

// atan2(y, x) in lanes, within a few roundings of the runtime library's atan2f
// and with its results for zeros, infinities and NaN. The smaller magnitude
// over the larger gives t in [0, 1]; above tan(pi/8), atan(t) = pi/4 +
// atan((t - 1)/(t + 1)), formed in one division; then the odd polynomial of
// the single-precision arctangent, and the octant and quadrant steps.
inline Vec vAtan2(Vec y, Vec x)
{
    const Vec signBit = vSet(-0.0f);
    const Vec one = vSet(1.0f);
    const Vec infinity = vSet(__builtin_inff());
    const Vec ax = vAndNot(signBit, x);
    const Vec ay = vAndNot(signBit, y);
    const Vec swapped = vGreater(ay, ax);
    Vec num = vSelect(swapped, ax, ay);
    Vec den = vSelect(swapped, ay, ax);
    // 0/0 and inf/inf stand for the limits 0 and 1 along the axes and diagonals.
    const Vec bothZero = vAnd(vEqual(ax, vZero()), vEqual(ay, vZero()));
    const Vec bothInfinite = vAnd(vEqual(ax, infinity), vEqual(ay, infinity));
    num = vSelect(bothInfinite, one, num);
    den = vSelect(vOr(bothZero, bothInfinite), one, den);
    // Keeps num + den finite.
    const Vec scale = vSelect(vGreater(den, vSet(1e38f)), vSet(0.25f), one);
    num = vMul(num, scale);
    den = vMul(den, scale);

    const Vec reduced = vGreater(num, vMul(den, vSet(0.414213562f)));
    const Vec t = vDiv(vSelect(reduced, vSub(num, den), num), vSelect(reduced, vAdd(num, den), den));
    const Vec z = vMul(t, t);
    Vec p = vSub(vMul(vSet(8.05374449538e-2f), z), vSet(1.38776856032e-1f));
    p = vAdd(vMul(p, z), vSet(1.99777106478e-1f));
    p = vSub(vMul(p, z), vSet(3.33329491539e-1f));
    p = vAdd(vMul(vMul(p, z), t), t);

    Vec angle = vAdd(vAnd(reduced, vSet(0.785398163f)), p);
    angle = vSelect(swapped, vSub(vSet(1.57079637f), angle), angle);
    angle = vSelect(vSignMask(x), vSub(vSet(kPi), angle), angle);
    return vOr(angle, vAnd(y, signBit));
}

// Every bin goes through the same lanes, the last ones through a padded
// copy, so that a bin's phase does not depend on where it stands.
void phase(float* out, const float* packed, int pairs)
{
    out[0] = kPi;
    int k = 1;
    for (; k + kLanes <= pairs; k += kLanes)
    {
        Vec re, im;
        vLoadPairs(packed + 2 * k, re, im);
        vStore(out + k, vAtan2(im, re));
    }
    if (k >= pairs)
        return;
    float rest[2 * kLanes] = {};
    float angles[kLanes];
    for (int j = 0; j < 2 * (pairs - k); ++j)
        rest[j] = packed[2 * k + j];
    Vec re, im;
    vLoadPairs(rest, re, im);
    vStore(angles, vAtan2(im, re));
    for (int j = 0; j < pairs - k; ++j)
        out[k + j] = angles[j];
}

void wrapPhase(float* out, const float* in, int count)
{
    const Vec pi = vSet(kPi);
    const Vec twoPi = vSet(kTwoPi);
    const Vec minusInvTwoPi = vSet(kMinusInvTwoPi);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Vec shifted = vAdd(vLoad(in + i), pi);
        const Vec turns = vFloor(vMul(shifted, minusInvTwoPi));
        vStore(out + i, vAdd(vAdd(vMul(turns, twoPi), shifted), pi));
    }
    for (; i < count; ++i)
    {
        const float shifted = in[i] + kPi;
        out[i] = (__builtin_floorf(shifted * kMinusInvTwoPi) * kTwoPi + shifted) + kPi;
    }
}

void sinCos(float* sinOut, float* cosOut, const float* in, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i];
        sinOut[i] = __builtin_sinf(x);
        cosOut[i] = __builtin_cosf(x);
    }
}
} // namespace

extern const PrimitiveKernelSet PRIM_KERNEL_SET = {
    setZero,        findMax,    mean,     stdDev,        elementMax, add,
    addScalar,      sub,        mul,      mulScalar,     divide,     mulAdd,
    absolute,       exponential, squareRoot, thresholdLog, dotProduct, thresholdBelow,
    thresholdAbove, mulComplex, phase,    mulAddComplex, magnitude,  wrapPhase,
    sinCos,
};
