#pragma once

#include "foundation/CTBuffer.h"
#include "foundation/VnlStatus.h"

namespace vMetering
{
// Per-channel buffers of one oversampled block, reduced to the largest
// absolute value within each input frame's span.
class OversampledPeaks
{
public:
    // The argument checks of both true-peak detectors' setup: a bad rate,
    // channel count or block length, each with its own status.
    static VnlStatus checkSetup(float sampleRate, float oversampledRate, int channels, int maxFrames);

    // Zeroed buffers of length samples per channel.
    VnlStatus allocate(int channels, int length);
    void release();

    float** buffers() { return m_buffers.channels(); }

    // Rectifies the n oversampled samples of every channel and, when out is
    // given, writes frames peaks per channel. With n = 0 every peak is the
    // buffer's first value.
    void reduce(int n, int frames, float** out);

private:
    CTBuffer<float> m_buffers;
};
} // namespace vMetering
