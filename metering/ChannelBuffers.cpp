#include "metering/ChannelBuffers.h"

#include "foundation/VnlfFunctionTable.h"

namespace vMetering
{
ChannelBuffers::~ChannelBuffers()
{
    release();
}

VnlStatus ChannelBuffers::allocate(int channels, int frames)
{
    release();
    m_arrays.reset(new float*[static_cast<std::size_t>(channels)]());
    m_channels = channels;
    for (int c = 0; c < channels; ++c)
    {
        m_arrays[c] = vnlfFunctionTable.vnlfAllocFloats(frames);
        if (m_arrays[c] == nullptr)
            return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void ChannelBuffers::release()
{
    for (int c = 0; c < m_channels; ++c)
        vnlfFunctionTable.vnlfFreeFloats(&m_arrays[c]);
    m_arrays.reset();
    m_channels = 0;
}

void ChannelBuffers::deinterleave(const float* in, int frames)
{
    for (int c = 0; c < m_channels; ++c)
    {
        float* channel = m_arrays[c];
        for (int i = 0; i < frames; ++i)
            channel[i] = in[i * m_channels + c];
    }
}

void ChannelBuffers::interleave(float* out, int frames) const
{
    for (int c = 0; c < m_channels; ++c)
    {
        const float* channel = m_arrays[c];
        for (int i = 0; i < frames; ++i)
            out[i * m_channels + c] = channel[i];
    }
}
} // namespace vMetering
