#pragma once

#include "foundation/CTArray.h"

#include <algorithm>

// Per-channel sample arrays with a channel and a frame count, all through the
// foundation's hooks. It reads as the list of the channels' arrays, for the
// Sample** interfaces.
template <class Sample>
class CTBuffer
{
public:
    CTBuffer() = default;
    CTBuffer(const CTBuffer&) = delete;
    CTBuffer& operator=(const CTBuffer&) = delete;
    CTBuffer(CTBuffer&&) noexcept = default;
    CTBuffer& operator=(CTBuffer&&) noexcept = default;

    // Frees what it held, then makes channels arrays of frames zeroed samples,
    // aligned as CTArray aligns them or as asked; false (and empty) when
    // memory runs out.
    bool allocate(int channelCount, int frameCount) { return allocateAligned(channelCount, frameCount, 0); }
    bool allocate(int channelCount, int frameCount, int alignment)
    {
        if (alignment > 0)
            return allocateAligned(channelCount, frameCount, alignment);
        release();
        return false;
    }

    void clear()
    {
        for (int c = 0; c < numChannels(); ++c)
            std::fill_n(m_channels[c], m_numFrames, Sample());
    }

    void release()
    {
        m_channels.release();
        m_arrays.release();
        m_numFrames = 0;
    }

    Sample* channel(int index) const { return m_channels[index]; }
    Sample** channels() const { return m_channels.data(); }
    operator Sample**() const { return m_channels.data(); }
    int numChannels() const { return m_arrays.size(); }
    int numFrames() const { return m_numFrames; }

private:
    // An alignment of 0 leaves it to CTArray.
    bool allocateAligned(int channelCount, int frameCount, int alignment)
    {
        release();
        if (!m_arrays.allocate(channelCount) || !m_channels.allocate(channelCount))
        {
            release();
            return false;
        }
        for (int c = 0; c < channelCount; ++c)
        {
            CTArray<Sample>& array = m_arrays[c];
            if (!(alignment > 0 ? array.allocate(frameCount, alignment) : array.allocate(frameCount)))
            {
                release();
                return false;
            }
            m_channels[c] = array.data();
        }
        m_numFrames = frameCount;
        return true;
    }

    CTArray<CTArray<Sample>> m_arrays;
    CTArray<Sample*> m_channels;
    int m_numFrames = 0;
};
