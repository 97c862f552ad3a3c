/*
 * Fills an analysis window of one of eight types into a float array. Each type has its own fill
 * routine over n samples. The angles pass through one helper, so every type forms step × constant
 * / divisor in the same float rounding order. The zero type goes through the table's vnlfSetZero
 * and so uses the installed level's kernel. An unknown type writes nothing.
 */
#include "foundation/VnlfWindows.h"

#include "foundation/VnlfFunctionTable.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;

// (step × constant) / divisor, in that order, each term a float.
float angle(int step, float constant, int divisor)
{
    // Multiplying before dividing fixes the rounding: angle(1, kPi, 5) is (1 × pi) / 5, not 1 ×
    // (pi / 5).
    return (static_cast<float>(step) * constant) / static_cast<float>(divisor);
}

void fillRect(float* w, int n)
{
    for (int i = 0; i < n; ++i)
        w[i] = 1.0f;
}

void fillSine(float* w, int n)
{
    for (int i = 0; i < n; ++i)
        w[i] = std::sin(angle(i + 1, kPi, n + 1));
}

void fillHann(float* w, int n)
{
    for (int i = 0; i < n; ++i)
        w[i] = (1.0f - std::cos(angle(i + 1, kTwoPi, n + 1))) * 0.5f;
}

void fillHamming(float* w, int n)
{
    // Divisor n-1 with steps 0..n-1 gives a symmetric window, about 0.54 - 0.46 = 0.08 at both
    // ends.
    for (int i = 0; i < n; ++i)
        w[i] = 0.54f - std::cos(angle(i, kTwoPi, n - 1)) * 0.46f;
}

void fillBlackman(float* w, int n)
{
    for (int i = 0; i < n; ++i)
        w[i] = (0.42f - std::cos(angle(i, kTwoPi, n - 1)) * 0.5f) + std::cos(angle(2 * i, kTwoPi, n - 1)) * 0.08f;
}

// A rising half computed once and mirrored, so both halves are bit-equal.
void fillTriangle(float* w, int n, bool squared)
{
    const float apex = static_cast<float>(n - 1) * 0.5f;
    // n/2 steps fill both halves only for even n, which the multiple-of-4 length ensures: n 4
    // gives apex 1.5, w[0] = w[3] = 0 and w[1] = w[2] ≈ 0.333.
    for (int i = 0; i < n / 2; ++i)
    {
        const float rise = 1.0f - (apex - static_cast<float>(i)) / apex;
        w[i] = squared ? rise * rise : rise;
        w[n - 1 - i] = w[i];
    }
}
} // namespace

void vnlfComputeWindow(float* window, int windowType, int length)
{
    switch (windowType)
    {
    case kWindowRect: fillRect(window, length); break;
    case kWindowSine: fillSine(window, length); break;
    case kWindowHann: fillHann(window, length); break;
    case kWindowHamming: fillHamming(window, length); break;
    case kWindowBlackman: fillBlackman(window, length); break;
    case kWindowTriangle: fillTriangle(window, length, false); break;
    case kWindowTriangleSquared: fillTriangle(window, length, true); break;
    case kWindowZero: vnlfFunctionTable.vnlfSetZero(window, length); break;
    default: break;
    }
}
