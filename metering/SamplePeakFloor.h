#pragma once

#include "foundation/CTBuffer.h"
#include "foundation/VnlStatus.h"

namespace vMetering
{
// A true peak is never below the sample peak. This lays the magnitude of each
// input sample under the per-frame peak of an oversampled stream that lags
// the input by a fixed number of frames: frame d of a call is raised to at
// least |x| of the input sample lag frames before it, the sample at the start
// of that frame's oversampled span.
class SamplePeakFloor
{
public:
    // Room for blocks of up to maxFrames; the first lag frames read 0.
    VnlStatus allocate(int channels, int maxFrames, int lag);
    void release();

    // Keeps the block's input magnitudes; call before the input is overwritten.
    void keep(float* const* in, int frames);

    // Raises each of the block's peaks in out to its sample's magnitude
    // (nothing is written when out is null) and moves on to the next block.
    void apply(float** out, int frames);

private:
    CTBuffer<float> m_magnitudes;
    int m_lag = 0;
};
} // namespace vMetering
