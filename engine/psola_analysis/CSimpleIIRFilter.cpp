/*
 * Runs a one-pole recursive filter over sample blocks, feeding the last output back into the next
 * call so that blocks join without a seam.
 */
#include "engine/psola_analysis/CSimpleIIRFilter.h"

#include <cmath>

namespace
{
constexpr float kDenormalGuard = 1e-24f;
}

// With coefficient -0.9, feedback is 0.9 and gain is 0.1, so a constant input of 1 settles where y
// = 0.1 + 0.9y, at 1.
CSimpleIIRFilter::CSimpleIIRFilter(float coefficient) : m_feedback(-coefficient), m_gain(1.0f + coefficient)
{
}

void CSimpleIIRFilter::process(const float* src, float* dst, int n)
{
    float output = m_state;
    for (int i = 0; i < n; ++i)
    {
        output = m_gain * src[i] + m_feedback * output + kDenormalGuard;
        dst[i] = output;
    }
    // A NaN or infinity fed once would otherwise stay in the feedback for good.
    m_state = std::isfinite(output) ? output : 0.0f;
}

VnlStatus createSimpleIIRFilter(CSimpleIIRFilter** out, float coefficient)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    return vnlfMakeObject<CSimpleIIRFilter>(out, coefficient);
}
