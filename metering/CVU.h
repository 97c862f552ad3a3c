#pragma once

#include "metering/CMetering.h"

namespace vMetering
{
// Volume-unit meter: the rectified signal through a 2.1 Hz second-order
// low-pass (Q 0.62) while the attack is 300 ms, else the base one-pole.
class CVU : public CMetering
{
public:
    CVU(int sampleRate, int channels, int type);

    int reset(bool keepState) override;

protected:
    void applyBallistics(float* buf, int frames) override;

private:
    void designLowPass();
    void filter(float* buf, int frames);

    float m_b0 = 0.0f;
    float m_b1 = 0.0f;
    float m_b2 = 0.0f;
    double m_c1 = 0.0;
    double m_c2 = 0.0;
    CTArray<double> m_w1;
    CTArray<double> m_w2;
};
} // namespace vMetering
