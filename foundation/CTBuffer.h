#pragma once

#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

// Per-channel sample arrays with a channel and a frame count, all through the
// foundation's hooks.
template <class Sample>
class CTBuffer
{
    static_assert(sizeof(Sample) == sizeof(float), "the arrays come from the float allocator");

public:
    CTBuffer() = default;
    ~CTBuffer() { release(); }
    CTBuffer(const CTBuffer&) = delete;
    CTBuffer& operator=(const CTBuffer&) = delete;

    // Frees what it held, then makes channels arrays of frames zeroed samples;
    // false (and empty) when memory runs out.
    bool allocate(int channelCount, int frameCount)
    {
        release();
        const int pointerBytes = channelCount * static_cast<int>(sizeof(Sample*));
        m_channels = static_cast<Sample**>(vnlfMemAlloc(pointerBytes, kVnlfObjectAlignment));
        if (m_channels == nullptr)
            return false;
        for (int c = 0; c < channelCount; ++c)
            m_channels[c] = vnlfFunctionTable.vnlfAllocFloats(frameCount);
        m_numChannels = channelCount;
        m_numFrames = frameCount;
        for (int c = 0; c < channelCount; ++c)
            if (m_channels[c] == nullptr)
            {
                release();
                return false;
            }
        clear();
        return true;
    }

    void clear()
    {
        for (int c = 0; c < m_numChannels; ++c)
            vnlfFunctionTable.vnlfSetZero(m_channels[c], m_numFrames);
    }

    void release()
    {
        for (int c = 0; c < m_numChannels; ++c)
            vnlfMemFree(m_channels[c]);
        vnlfMemFree(m_channels);
        m_channels = nullptr;
        m_numChannels = 0;
        m_numFrames = 0;
    }

    Sample* channel(int index) const { return m_channels[index]; }
    int numChannels() const { return m_numChannels; }
    int numFrames() const { return m_numFrames; }

private:
    Sample** m_channels = nullptr;
    int m_numChannels = 0;
    int m_numFrames = 0;
};
