#pragma once

#include "foundation/CTBuffer.h"
#include "foundation/VnlStatus.h"

namespace vMetering
{
// One float array per channel that carries interleaved frames through a
// planar stage.
class ChannelBuffers
{
public:
    VnlStatus allocate(int channels, int frames);

    float** data() { return m_buffer.channels(); }

    void deinterleave(const float* in, int frames);
    void interleave(float* out, int frames) const;

private:
    CTBuffer<float> m_buffer;
};
} // namespace vMetering
