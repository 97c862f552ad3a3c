#pragma once

#include "engine/tracker/CEqIf.h"
#include "foundation/CTArray.h"

namespace vTESSARO
{
// Direct-form-I biquad in single precision for every channel. Feedback
// coefficients are stored negated: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
class CEQ final : public CEqIf
{
public:
    CEQ(int sampleRate, int channels, int type);

    void process(float** in, float** out, int frames) override;
    void processInterleaved(const float* src, float* dst, int frames) override;
    int setParams(float frequencyHz, float gainDb, float q) override;
    int getParams(float* frequencyHz, float* gainDb, float* q) override;
    int getType() override { return m_type; }
    void reset() override;

private:
    struct Design
    {
        float b0, b1, b2, a1, a2;
    };

    void applyPendingParams();
    // The design of the requested values in the usual form (a1, a2 not negated).
    Design design(float f, float gain, float q) const;
    Design shelf(float k, float gain, bool high) const;
    Design peak(float k, float gain, float q) const;
    Design butterworth(float k, bool high) const;
    static Design onePole(float f);
    // Finite coefficients and both poles inside the unit circle.
    static bool isStable(const Design& d);

    const int m_channels;
    const int m_type;
    const float m_sampleRate;
    CTArray<float> m_x1;
    CTArray<float> m_x2;
    CTArray<float> m_y1;
    CTArray<float> m_y2;
    float m_b0 = 0.0f;
    float m_b1 = 0.0f;
    float m_b2 = 0.0f;
    float m_a1 = 0.0f;
    float m_a2 = 0.0f;
    bool m_pending = false;
    bool m_bypass = true;
    float m_frequency = 0.0f;
    float m_gain = 0.0f;
    float m_q = 0.0f;
    float m_requestedFrequency = 0.0f;
    float m_requestedGain = 0.0f;
    float m_requestedQ = 0.0f;
};
} // namespace vTESSARO
