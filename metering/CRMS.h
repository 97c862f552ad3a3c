#pragma once

#include "metering/CMetering.h"

namespace vMetering
{
// Root-mean-square level over a 300 ms one-pole average.
class CRMS : public CMetering
{
public:
    CRMS(int sampleRate, int channels, int type);

protected:
    void rectify(float* buf, int frames) override;
    void scaleOutput(float* buf, int frames) override;
};
} // namespace vMetering
