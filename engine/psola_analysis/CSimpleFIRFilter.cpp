/*
 * Filters sample blocks with a first-order FIR, carrying the last input across calls so that
 * consecutive blocks filter as one stream.
 */
#include "engine/psola_analysis/CSimpleFIRFilter.h"

#include <cmath>

CSimpleFIRFilter::CSimpleFIRFilter(float coefficient)
    : m_coefficient(coefficient), m_gain(1.0f - std::fabs(coefficient))
{
}

void CSimpleFIRFilter::process(const float* src, float* dst, int n)
{
    float previous = m_state;
    for (int i = 0; i < n; ++i)
    {
        // Held before dst[i] is written, so an in-place call still keeps the unfiltered sample as
        // the next previous input.
        const float input = src[i];
        dst[i] = m_gain * input + m_coefficient * previous;
        previous = input;
    }
    m_state = previous;
}

VnlStatus createSimpleFIRFilter(CSimpleFIRFilter** out, float coefficient)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    return vnlfMakeObject<CSimpleFIRFilter>(out, coefficient);
}
