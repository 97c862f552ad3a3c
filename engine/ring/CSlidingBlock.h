#pragma once

#include "foundation/CTArray.h"

// A block of `length` floats that moves along the stream by whole hops, such
// as an analysis frame or an overlap-add accumulator. The block lives in an
// array several lengths long and only its start moves; its samples are
// copied to the array's front once the start runs out of room, so a hop
// costs one copy of the block every few lengths instead of every time.
class CSlidingBlock
{
public:
    // Room for `spans` block lengths (at least 2); false when memory runs out.
    bool allocate(int length, int spans);

    // Every sample +0.0, the block back at the front.
    void clear();

    // Drops the first hop samples (hop within 1 .. length): what was at
    // hop + i is at i. The last hop samples are unspecified until written.
    void advance(int hop);

    float* data() { return m_array + m_start; }
    const float* data() const { return m_array + m_start; }
    int length() const { return m_length; }

private:
    CTArray<float> m_array;
    int m_length = 0;
    int m_start = 0;
};
