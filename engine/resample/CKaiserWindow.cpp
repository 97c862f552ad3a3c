/*
 * Computes the single-precision Kaiser window: besselI0 sums I0's power series, and value divides
 * I0 at the tapered argument by I0(beta), so index 0 gives 1.
 */
#include "engine/resample/CKaiserWindow.h"

#include <cmath>

float CKaiserWindow::besselI0(float x)
{
    const float half = x * 0.5f;
    float sum = 1.0f;
    float term = 1.0f;
    for (int k = 1;; ++k)
    {
        const float ratio = half / static_cast<float>(k);
        // Each term is the last times (x/2k)², so no factorial is formed.
        term = term * (ratio * ratio);
        sum += term;
        // Written so that a NaN or infinite argument ends the series too.
        if (!(static_cast<double>(term) >= 1e-21 * static_cast<double>(sum)) || std::isinf(sum))
            return sum;
    }
}

float CKaiserWindow::value(float beta, int index, int length)
{
    const float position = static_cast<float>(index) / static_cast<float>(length - 1);
    const float argument = beta * std::sqrt(1.0f - position * position);
    return besselI0(argument) / besselI0(beta);
}
