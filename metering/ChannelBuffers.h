#pragma once

#include "foundation/VnlStatus.h"

#include <memory>

namespace vMetering
{
// One float array per channel that carries interleaved frames through a
// planar stage. The array of channel pointers comes from the ordinary heap
// and raises std::bad_alloc when it cannot; the arrays come from the hooks.
class ChannelBuffers
{
public:
    ChannelBuffers() = default;
    ~ChannelBuffers();
    ChannelBuffers(const ChannelBuffers&) = delete;
    ChannelBuffers& operator=(const ChannelBuffers&) = delete;

    VnlStatus allocate(int channels, int frames);

    float** data() { return m_arrays.get(); }

    void deinterleave(const float* in, int frames);
    void interleave(float* out, int frames) const;

private:
    void release();

    int m_channels = 0;
    std::unique_ptr<float*[]> m_arrays;
};
} // namespace vMetering
