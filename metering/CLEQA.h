#pragma once

#include "metering/CWeightedMeter.h"

namespace vMetering
{
// A-weighted equivalent level over a 300 ms average: a 2700 Hz band-pass and a
// 120 Hz high-pass that follow the A curve within about 1 dB from 125 Hz to
// 8 kHz, 0 dB at 1 kHz. Reads the root mean square, or its level in dB.
class CLEQA : public CWeightedMeter
{
public:
    CLEQA(int sampleRate, int channels, int type);

    // The band-pass needs its 2700 Hz centre below the Nyquist frequency.
    static bool acceptsRate(int sampleRate);

protected:
    void rectify(float* buf, int frames) override;
};
} // namespace vMetering
