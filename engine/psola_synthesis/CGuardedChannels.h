#pragma once

#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

// Per channel one block of front guard, capacity and back guard, and a view
// into it: index 0 of the view lies start frames past the front guard, so
// indices down to minus the front guard stay within the block.
class CGuardedChannels
{
public:
    CGuardedChannels(int front, int back) : m_front(front), m_back(back) {}

    // Zeroed blocks; false when memory runs out.
    bool allocate(int channels, int capacity);
    // Keeps the contents up to the capacity; views back at the block's start.
    bool grow(long long capacity);
    // Zeroes every block and puts the views back at their start.
    void clear();
    // Views move frames on into their blocks (start grows by frames), or back to start 0.
    void moveViews(int frames);
    void rewindViews();

    float* operator[](int c) const { return m_views[c]; }
    // The whole block of channel c, guards included.
    float* block(int c) const { return m_blocks[c]; }
    int blockLength() const { return m_front + m_capacity + m_back; }
    int channels() const { return m_channels; }
    int capacity() const { return m_capacity; }
    int start() const { return m_start; }
    int front() const { return m_front; }
    int back() const { return m_back; }

private:
    const int m_front;
    const int m_back;
    int m_channels = 0;
    int m_capacity = 0;
    int m_start = 0;
    CTArray<CTArray<float>> m_blocks;
    CTArray<float*> m_views;
};

} // namespace PSOLASynthForLumoraPro
