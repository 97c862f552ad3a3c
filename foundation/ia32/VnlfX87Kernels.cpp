/*
 * Provides level-1 scalar kernels for the 32-bit build that compute in long double and round to
 * float only at chosen points. The stored helper forces each such rounding through a volatile
 * store, so results do not depend on where the compiler spills x87 registers.
 */
#include "foundation/ia32/VnlfX87Kernels.h"

#include <cmath>

namespace vnlfX87
{
namespace
{
using Extended = long double;

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMinusInvTwoPi = -0.15915494f;

// Only a store to memory rounds an x87 register to float: the compiler may
// otherwise keep any intermediate at extended precision.
float stored(Extended value)
{
    volatile float rounded = static_cast<float>(value);
    return rounded;
}
} // namespace

void vnlfMulAddComplex(float* acc, const float* a, const float* b, int pairs)
{
    acc[0] = stored(acc[0] + static_cast<Extended>(a[0]) * b[0]);
    acc[1] = stored(acc[1] + static_cast<Extended>(a[1]) * b[1]);
    for (int k = 1; k < pairs; ++k)
    {
        const Extended ar = a[2 * k];
        const Extended ai = a[2 * k + 1];
        const Extended br = b[2 * k];
        const Extended bi = b[2 * k + 1];
        // Each complex product and its sum with the accumulator stay extended and are rounded
        // once, when stored.
        acc[2 * k] = stored(acc[2 * k] + (ar * br - ai * bi));
        acc[2 * k + 1] = stored(acc[2 * k + 1] + (ar * bi + ai * br));
    }
}

void vnlfWrapPhase(float* out, const float* in, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float shifted = stored(static_cast<Extended>(in[i]) + kPi);
        const float turns = stored(static_cast<Extended>(shifted) * kMinusInvTwoPi);
        // Only shifted and turns are rounded to float; floor runs on the rounded turns, and the
        // final k × 2pi + shifted + pi is rounded once.
        const double k = std::floor(static_cast<double>(turns));
        out[i] = stored(k * static_cast<Extended>(kTwoPi) + shifted + kPi);
    }
}
} // namespace vnlfX87
