/*
 * Implements the power-of-two float ring: append and read move the write and read positions under
 * the mask, copyIn and copyOut split each transfer where the array wraps, and lastPos records
 * where the latest write or read started.
 */
#include "engine/ring/CRingBuffer.h"

#include <algorithm>

namespace
{
// The largest ring whose byte count still fits the hooks' int size.
constexpr int kMaxRingSize = 1 << 28;
constexpr int kDataAlignment = 8;

int ringSizeFor(int requested)
{
    // A request of 1 gives 1 and 5 gives 8; createRingBuffer caps requested at 1 << 28, so the
    // shift cannot overflow.
    int size = 1;
    while (size < requested)
        size <<= 1;
    return size;
}
}

CRingBuffer::CRingBuffer(int size)
    : m_size(size)
    , m_mask(size - 1)
{
    if (!m_data.allocate(size, kDataAlignment))
        setConstructionFailed();
}

void CRingBuffer::write(const float* src, int count)
{
    append(src, count);
}

void CRingBuffer::writeSilence(int count)
{
    append(nullptr, count);
}

void CRingBuffer::append(const float* src, int count)
{
    if (count <= 0)
        return;
    m_lastPos = m_writePos;
    // Of a count beyond mask only the last mask samples are copied, yet the write position still
    // moves by count: with size 8, count 10 drops 3 and writes 7 starting 3 past the old position.
    const int dropped = std::max(0, count - m_mask);
    const int kept = count - dropped;
    const int start = (m_writePos + dropped) & m_mask;
    // Taken from the old fill level before the copy; on overrun the read position goes one past
    // the write position, leaving the ring full at mask samples.
    const bool overruns = count > freeSpace();
    copyIn(start, src == nullptr ? nullptr : src + dropped, kept);
    m_writePos = (start + kept) & m_mask;
    if (overruns)
        m_readPos = (m_writePos + 1) & m_mask;
}

void CRingBuffer::read(float* dst, int count)
{
    if (count <= 0)
        return;
    peek(dst, count);
    m_lastPos = m_readPos;
    m_readPos = (m_readPos + std::min(count, fillLevel())) & m_mask;
}

void CRingBuffer::peek(float* dst, int count) const
{
    if (count <= 0)
        return;
    const int available = std::min(count, fillLevel());
    copyOut(dst, m_readPos, available);
    std::fill_n(dst + available, count - available, 0.0f);
}

void CRingBuffer::setReadPos(int position)
{
    m_readPos = position & m_mask;
}

void CRingBuffer::reset()
{
    m_readPos = 0;
    m_writePos = 0;
    m_lastPos = 0;
    std::fill_n(m_data.data(), m_size, 0.0f);
}

void CRingBuffer::copyOut(float* dst, int from, int count) const
{
    const int first = std::min(count, m_size - from);
    std::copy_n(m_data + from, first, dst);
    std::copy_n(m_data.data(), count - first, dst + first);
}

void CRingBuffer::copyIn(int to, const float* src, int count)
{
    const int first = std::min(count, m_size - to);
    if (src == nullptr)
    {
        std::fill_n(m_data + to, first, 0.0f);
        std::fill_n(m_data.data(), count - first, 0.0f);
        return;
    }
    std::copy_n(src, first, m_data + to);
    std::copy_n(src + first, count - first, m_data.data());
}

VnlStatus createRingBuffer(CRingBuffer** out, int requested)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (requested < 1)
        return kStatusInvalidArgument;
    if (requested > kMaxRingSize)
        return kStatusOutOfMemory;
    return vnlfMakeObject<CRingBuffer>(out, ringSizeFor(requested));
}
