#pragma once

#include "metering/CRMS.h"

namespace vMetering
{
// An equivalent-level meter: the RMS meter's 300 ms average and output over
// a signal weighted by two biquads in cascade, in single precision.
class CWeightedMeter : public CRMS
{
public:
    // One stage: w = c1 w1 + x + c2 w2, y = b0 w + b1 w1 + b2 w2; c1 and c2 are
    // the negated, normalised feedback coefficients.
    struct Biquad
    {
        float b0;
        float b1;
        float b2;
        float c1;
        float c2;
    };

    CWeightedMeter(int sampleRate, int channels, int type, const Biquad& first, const Biquad& second);

    // The noisy copy, weighted; it advances the same filter as process.
    int preProcess(const float* in, float* out, int frames) override;
    int reset(bool keepState) override;

protected:
    void weight(float* buf, int frames);

private:
    static constexpr int kStages = 2;

    void clearDelayLines();
    void runStage(int stage, float* buf, int frames);

    const Biquad m_stages[kStages];
    CTArray<float> m_w1[kStages];
    CTArray<float> m_w2[kStages];
};
} // namespace vMetering
