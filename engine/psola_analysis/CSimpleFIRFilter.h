#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// First-order FIR: y[i] = gain x[i] + coefficient x[i-1], gain = 1 - |coefficient|.
// The last input carries over from one call to the next.
class CSimpleFIRFilter final : public CvnlfObject
{
public:
    explicit CSimpleFIRFilter(float coefficient);

    // src and dst may be the same array.
    void process(const float* src, float* dst, int n);

private:
    float m_state = 0.0f;
    const float m_coefficient;
    const float m_gain;
};

VnlStatus createSimpleFIRFilter(CSimpleFIRFilter** out, float coefficient);
