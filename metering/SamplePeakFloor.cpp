/*
 * Keeps each channel's input magnitudes behind lag carried-over frames, so that apply raises
 * output frame d to the magnitude of the sample lag frames earlier. keep must run on a block
 * before apply.
 */
#include "metering/SamplePeakFloor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vMetering
{
VnlStatus SamplePeakFloor::allocate(int channels, int maxFrames, int lag)
{
    release();
    if (!m_magnitudes.allocate(channels, maxFrames + lag))
        return kStatusOutOfMemory;
    m_lag = lag;
    return kStatusOk;
}

void SamplePeakFloor::release()
{
    m_magnitudes.release();
    m_lag = 0;
}

// Each channel holds the lag frames still due, then the block.
void SamplePeakFloor::keep(float* const* in, int frames)
{
    for (int c = 0; c < m_magnitudes.numChannels(); ++c)
    {
        float* const due = m_magnitudes.channel(c) + m_lag;
        for (int i = 0; i < frames; ++i)
            due[i] = std::fabs(in[c][i]);
    }
}

void SamplePeakFloor::apply(float** out, int frames)
{
    for (int c = 0; c < m_magnitudes.numChannels(); ++c)
    {
        float* const magnitudes = m_magnitudes.channel(c);
        if (out != nullptr)
            for (int d = 0; d < frames; ++d)
                out[c][d] = std::max(out[c][d], magnitudes[d]);
        // The block's last lag magnitudes become the next call's due frames, e.g. lag 2 and 64
        // frames moves entries 64 and 65 to the front.
        std::memmove(magnitudes, magnitudes + frames, static_cast<std::size_t>(m_lag) * sizeof(float));
    }
}
} // namespace vMetering
