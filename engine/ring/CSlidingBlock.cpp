/*
 * Allocates and moves the sliding block within its backing array.
 */
#include "engine/ring/CSlidingBlock.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
constexpr int kCacheLine = 64;
}

bool CSlidingBlock::allocate(int length, int spans)
{
    m_start = 0;
    m_length = 0;
    if (length < 1 || spans < 2 || length > INT_MAX / spans || !m_array.allocate(length * spans, kCacheLine))
        return false;
    m_length = length;
    return true;
}

void CSlidingBlock::clear()
{
    m_start = 0;
    std::fill_n(m_array.data(), m_array.size(), 0.0f);
}

void CSlidingBlock::advance(int hop)
{
    // With length 4 in 8 floats, start 4 and hop 2, 4 + 4 + 2 > 8, so the 2 kept samples move to
    // the front and start becomes 0.
    if (m_start + m_length + hop <= m_array.size())
    {
        m_start += hop;
        return;
    }
    std::memmove(m_array.data(), data() + hop, static_cast<std::size_t>(m_length - hop) * sizeof(float));
    m_start = 0;
}
