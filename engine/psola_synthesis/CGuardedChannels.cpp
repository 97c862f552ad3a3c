/*
 * Keeps one float block per channel holding a front guard, the capacity and a back guard, plus a
 * view pointer that starts front floats in; moveViews slides every view and adds to start, and
 * rewindViews undoes both. Sizes are checked so a block's byte size fits an int.
 */
#include "engine/psola_synthesis/CGuardedChannels.h"

#include <climits>
#include <cstring>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr int kPointerAlignment = 8;

bool fitsInts(long long count)
{
    // A count of floats: with 4-byte floats at most INT_MAX / 4, that is 536870911, passes.
    return count <= INT_MAX / static_cast<long long>(sizeof(float));
}
} // namespace

bool CGuardedChannels::allocate(int channels, int capacity)
{
    // Summed in long long, so a huge capacity cannot wrap before the check.
    const long long count = static_cast<long long>(m_front) + capacity + m_back;
    if (!fitsInts(count) || !m_blocks.allocate(channels, kPointerAlignment) ||
        !m_views.allocate(channels, kPointerAlignment))
        return false;
    m_channels = channels;
    m_capacity = capacity;
    for (int c = 0; c < channels; ++c)
    {
        if (!m_blocks[c].allocate(static_cast<int>(count)))
            return false;
        m_views[c] = m_blocks[c] + m_front;
    }
    return true;
}

bool CGuardedChannels::grow(long long capacity)
{
    const long long count = static_cast<long long>(m_front) + capacity + m_back;
    if (!fitsInts(count))
        return false;
    for (int c = 0; c < m_channels; ++c)
    {
        if (!m_blocks[c].resize(static_cast<int>(count), kPointerAlignment))
            return false;
        m_views[c] = m_blocks[c] + m_front;
    }
    m_capacity = static_cast<int>(capacity);
    return true;
}

void CGuardedChannels::clear()
{
    rewindViews();
    // Guards included, so indices before 0 or past the capacity read zeros as well.
    for (int c = 0; c < m_channels; ++c)
        std::memset(m_blocks[c], 0, static_cast<std::size_t>(blockLength()) * sizeof(float));
}

void CGuardedChannels::moveViews(int frames)
{
    for (int c = 0; c < m_channels; ++c)
        m_views[c] += frames;
    m_start += frames;
}

void CGuardedChannels::rewindViews()
{
    for (int c = 0; c < m_channels; ++c)
        m_views[c] = m_blocks[c] + m_front;
    m_start = 0;
}

} // namespace PSOLASynthForLumoraPro
