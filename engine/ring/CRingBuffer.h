#pragma once

#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// Single-channel float ring that carries samples from calls of one size to
// consumers of another. The capacity is a power of two so that positions wrap
// with a mask; equal positions mean empty, so it holds at most size() - 1
// samples.
class CRingBuffer final : public CvnlfObject
{
public:
    explicit CRingBuffer(int size);
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Appends count samples. A write larger than freeSpace() keeps the newest
    // size() - 1 samples and drops the oldest, so the fill level stays true.
    void write(const float* src, int count);

    // Appends count zeros, with the same overrun rule as write().
    void writeSilence(int count);

    // Moves count samples out. Samples beyond the fill level come out as
    // silence and leave the ring empty rather than passing the write position.
    void read(float* dst, int count);

    // Copies count samples from the read position without consuming them,
    // with the same silence beyond the fill level as read().
    void peek(float* dst, int count) const;

    int fillLevel() const { return (m_writePos - m_readPos) & m_mask; }
    int freeSpace() const { return m_mask - fillLevel(); }

    // Places the read position anywhere (wrapped into the ring), for users
    // that let their first frame overlap the zeroed start.
    void setReadPos(int position);

    // All positions 0 and every sample zero.
    void reset();

    int readPos() const { return m_readPos; }
    int writePos() const { return m_writePos; }
    int lastPos() const { return m_lastPos; }
    int size() const { return m_size; }
    int mask() const { return m_mask; }
    const float* data() const { return m_data; }

private:
    void copyOut(float* dst, int from, int count) const;
    // A null src writes zeros.
    void append(const float* src, int count);
    void copyIn(int to, const float* src, int count);

    int m_readPos = 0;
    int m_writePos = 0;
    int m_lastPos = 0;
    const int m_size;
    const int m_mask;
    CTArray<float> m_data;
};

// Creates a ring of the smallest power of two not below requested samples.
// A request below 1 gives kStatusInvalidArgument; one beyond what the hooks
// can address, kStatusOutOfMemory.
VnlStatus createRingBuffer(CRingBuffer** out, int requested);
