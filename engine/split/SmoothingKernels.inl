// Kernel source of the smoothing passes, compiled once per level with exactly
// that level's flags (SmoothingKernelsSSE.cpp, SmoothingKernelsAVX.cpp). No
// standard-library header and nothing with external linkage but the set, so
// that no copy built for a higher level is merged into a lower one. Every
// operation is one rounded float operation per element, as in the table.

#include "engine/split/SmoothingKernels.h"

#ifndef SMOOTHING_KERNEL_SET
#error "SMOOTHING_KERNEL_SET names the kernel set of the level being built"
#endif

namespace
{
#if defined(__AVX__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
typedef int LaneIndices __attribute__((vector_size(kLanes * sizeof(int))));

constexpr float kNoExcess = -1.0e37f;

inline Lanes load(const float* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Lanes v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// The table's maximum: the first operand where it is larger, else the second
// (NaN in the first gives the second).
inline Lanes larger(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

inline float larger(float a, float b)
{
    return a > b ? a : b;
}

void blendCepstrum(float* cepstrum, float* previous, const float* lifter, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Lanes p = load(previous + i);
        const Lanes step = load(cepstrum + i) - p;
        const Lanes weighted = step * load(lifter + i);
        const Lanes blended = weighted + p;
        store(cepstrum + i, blended);
        store(previous + i, blended);
    }
    for (; i < count; ++i)
    {
        const float step = cepstrum[i] - previous[i];
        const float weighted = step * lifter[i];
        const float blended = weighted + previous[i];
        cepstrum[i] = blended;
        previous[i] = blended;
    }
}

float raiseToCurve(float* logSpectrum, float* smoothed, float scale, int count)
{
    const Lanes scales = Lanes{} + scale;
    Lanes excess = Lanes{} + kNoExcess;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        const Lanes curve = load(smoothed + i) * scales;
        const Lanes raised = larger(load(logSpectrum + i), curve);
        store(smoothed + i, curve);
        store(logSpectrum + i, raised);
        excess = larger(raised - curve, excess);
    }
    float most = kNoExcess;
    for (int lane = 0; lane < kLanes; ++lane)
        most = larger(excess[lane], most);
    for (; i < count; ++i)
    {
        const float curve = smoothed[i] * scale;
        const float raised = larger(logSpectrum[i], curve);
        smoothed[i] = curve;
        logSpectrum[i] = raised;
        most = larger(raised - curve, most);
    }
    return most;
}

// Walks down in blocks: a block's reads lie below the writes of every block
// above it, and each block is read before it is written.
void spreadToPairs(float* values, int count)
{
    int k = count;
    for (; k % kLanes != 0; --k)
        values[2 * (k - 1)] = values[2 * (k - 1) + 1] = values[k - 1];
#if defined(__AVX__)
    const LaneIndices lowHalf = {0, 0, 1, 1, 2, 2, 3, 3};
    const LaneIndices highHalf = {4, 4, 5, 5, 6, 6, 7, 7};
#else
    const LaneIndices lowHalf = {0, 0, 1, 1};
    const LaneIndices highHalf = {2, 2, 3, 3};
#endif
    for (k -= kLanes; k >= 0; k -= kLanes)
    {
        const Lanes v = load(values + k);
        store(values + 2 * k, __builtin_shuffle(v, lowHalf));
        store(values + 2 * k + kLanes, __builtin_shuffle(v, highHalf));
    }
}
} // namespace

extern const SmoothingKernels SMOOTHING_KERNEL_SET = {blendCepstrum, raiseToCurve, spreadToPairs};
