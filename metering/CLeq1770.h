#pragma once

#include "metering/CWeightedMeter.h"

namespace vMetering
{
// K-weighted mean square over a 300 ms average: the high-shelf pre-filter and
// the high-pass of the loudness standard. Reads the mean square, or its level
// in dB without the loudness offset of -0.691 dB.
class CLeq1770 : public CWeightedMeter
{
public:
    CLeq1770(int sampleRate, int channels, int type);

    // The shelf needs its 1682 Hz corner below the Nyquist frequency.
    static bool acceptsRate(int sampleRate);

protected:
    void rectify(float* buf, int frames) override;
    void scaleOutput(float* buf, int frames) override;
};
} // namespace vMetering
