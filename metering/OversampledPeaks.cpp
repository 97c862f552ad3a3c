#include "metering/OversampledPeaks.h"

#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>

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

OversampledPeaks::~OversampledPeaks()
{
    release();
}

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
    const long long pointerBytes = static_cast<long long>(channels) * static_cast<long long>(sizeof(float*));
    if (channels < 1 || pointerBytes > INT_MAX)
        return kStatusOutOfMemory;
    m_buffers = static_cast<float**>(vnlfMemAlloc(static_cast<int>(pointerBytes), kVnlfObjectAlignment));
    if (m_buffers == nullptr)
        return kStatusOutOfMemory;
    m_channels = channels;
    std::fill(m_buffers, m_buffers + channels, nullptr);
    for (int c = 0; c < channels; ++c)
    {
        m_buffers[c] = vnlfFunctionTable.vnlfAllocFloats(length);
        if (m_buffers[c] == nullptr)
        {
            release();
            return kStatusOutOfMemory;
        }
        vnlfFunctionTable.vnlfSetZero(m_buffers[c], length);
    }
    return kStatusOk;
}

void OversampledPeaks::release()
{
    if (m_buffers == nullptr)
        return;
    for (int c = 0; c < m_channels; ++c)
        vnlfFunctionTable.vnlfFreeFloats(&m_buffers[c]);
    vnlfMemFree(m_buffers);
    m_buffers = nullptr;
    m_channels = 0;
}

// Frame d - 1 takes the oversampled samples up to trunc(d q - 1), q being the
// samples per frame of this block.
void OversampledPeaks::reduce(int n, int frames, float** out)
{
    const float q = static_cast<float>(n) / static_cast<float>(frames);
    for (int c = 0; c < m_channels; ++c)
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
