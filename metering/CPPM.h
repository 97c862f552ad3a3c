#pragma once

#include "metering/CMetering.h"

namespace vMetering
{
// Peak programme meters: type 0 follows peaks with a 10 ms attack and an
// exponential 1500 ms release; types 1 and 2 rise with their attack and fall
// 24 dB per release time, calibrated so that a full-scale 1 kHz sine reads 1.0.
class CPPM : public CMetering
{
public:
    CPPM(int sampleRate, int channels, int type);

    VnlStatus setTimeConstant(int index, float ms) override;

protected:
    void applyBallistics(float* buf, int frames) override;

private:
    void calibrate();
};
} // namespace vMetering
