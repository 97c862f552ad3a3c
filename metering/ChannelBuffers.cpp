/*
 * Copies interleaved frames into per-channel arrays and back, with frame i of channel c at sample
 * i × channels + c.
 */
#include "metering/ChannelBuffers.h"

namespace vMetering
{
VnlStatus ChannelBuffers::allocate(int channels, int frames)
{
    return m_buffer.allocate(channels, frames) ? kStatusOk : kStatusOutOfMemory;
}

void ChannelBuffers::deinterleave(const float* in, int frames)
{
    const int channels = m_buffer.numChannels();
    for (int c = 0; c < channels; ++c)
    {
        float* channel = m_buffer[c];
        // frames must not exceed the count given to allocate, since no check is made here.
        for (int i = 0; i < frames; ++i)
            channel[i] = in[i * channels + c];
    }
}

void ChannelBuffers::interleave(float* out, int frames) const
{
    const int channels = m_buffer.numChannels();
    for (int c = 0; c < channels; ++c)
    {
        const float* channel = m_buffer[c];
        for (int i = 0; i < frames; ++i)
            out[i * channels + c] = channel[i];
    }
}
} // namespace vMetering
