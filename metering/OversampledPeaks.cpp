#include "metering/OversampledPeaks.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>

namespace vMetering
{
namespace
{
// The largest of x[first..last], or x[first] alone when the span is empty.
float spanMax(const float* x, int first, int last)
{
    float peak = x[first];
    for (int k = first + 1; k <= last; ++k)
        peak = x[k] > peak ? x[k] : peak;
    return peak;
}
} // namespace

VnlStatus OversampledPeaks::checkSetup(float sampleRate, float oversampledRate, int channels, int maxFrames)
{
    if (!(sampleRate > 0.0f) || !(oversampledRate > 0.0f))
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    if (maxFrames < 1)
        return kStatusInvalidArgument;
    return kStatusOk;
}

VnlStatus OversampledPeaks::allocate(int channels, int length)
{
    release();
    if (channels < 1 || !m_buffers.allocate(channels, length))
        return kStatusOutOfMemory;
    return kStatusOk;
}

void OversampledPeaks::release()
{
    m_buffers.release();
}

// Frame d - 1 takes the oversampled samples up to trunc(d q - 1), q being the
// samples per frame of this block.
void OversampledPeaks::reduce(int n, int frames, float** out)
{
    const float q = static_cast<float>(n) / static_cast<float>(frames);
    for (int c = 0; c < m_buffers.numChannels(); ++c)
    {
        const float* x = m_buffers[c];
        vnlfFunctionTable.vnlfAbs(m_buffers[c], n);
        if (out == nullptr)
            continue;
        int first = 0;
        for (int d = 1; d <= frames; ++d)
        {
            const int last = std::min(static_cast<int>(static_cast<float>(d) * q - 1.0f), n - 1);
            out[c][d - 1] = spanMax(x, first, last);
            first = last + 1;
        }
    }
}
} // namespace vMetering
