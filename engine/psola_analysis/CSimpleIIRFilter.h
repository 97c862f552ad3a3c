#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// First-order recursive low-pass: y[i] = gain x[i] + feedback y[i-1] + 1e-24,
// feedback = -coefficient, gain = 1 + coefficient. The offset keeps the
// decaying tail out of denormal numbers; the last output carries over.
class CSimpleIIRFilter final : public CvnlfObject
{
public:
    explicit CSimpleIIRFilter(float coefficient);

    // src and dst may be the same array.
    void process(const float* src, float* dst, int n);

private:
    float m_state = 0.0f;
    const float m_feedback;
    const float m_gain;
};

VnlStatus createSimpleIIRFilter(CSimpleIIRFilter** out, float coefficient);
