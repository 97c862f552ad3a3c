#include "engine/onsets/COnsetDetector.h"

#include "engine/onsets/OnsetThresholds.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <limits>

using namespace OnsetThresholds;

bool COnsetDetector::allocate(int blockLength, int channels)
{
    vnlfInit(-1);
    m_blockLength = std::max(1, blockLength);
    m_channels = std::max(1, channels);
    if (!m_history.allocate(kHistoryBlocks) || !m_partial.allocate(m_blockLength * m_channels) ||
        !m_slopes.allocate(m_blockLength * m_channels) || !m_lastSample.allocate(m_channels) ||
        !m_rows.allocate(m_channels))
        return false;
    reset();
    return true;
}

void COnsetDetector::reset()
{
    std::fill_n(m_history.data(), kHistoryBlocks, 0.0f);
    m_historyNext = 0;
    m_position = 0;
    m_partialFill = 0;
    std::fill_n(m_lastSample.data(), m_channels, 0.0f);
    m_level = 0.0f;
    m_levelBefore = 0.0f;
    m_riseAt = -1;
    m_riseBlocks = 0;
    m_startOver = 0.0f;
    m_riseEarly = 0.0f;
    m_risePeak = 0.0f;
    m_riseTop = 0.0f;
    m_last = Energy{};
    m_hitNext = 0;
    m_hitCount = 0;
    m_lowestOpenTop = std::numeric_limits<float>::infinity();
}

// Whole blocks are measured where they lie; a block split between two calls
// is gathered first, so that every block is measured alike.
void COnsetDetector::push(const float* const* in, int channels, int frames)
{
    channels = std::min(channels, m_channels);
    const float** rows = m_rows.data();
    for (int i = 0; i < frames;)
    {
        if (m_partialFill == 0 && frames - i >= m_blockLength)
        {
            for (int c = 0; c < channels; ++c)
                rows[c] = in[c] + i;
            measure(rows, channels);
            i += m_blockLength;
            continue;
        }
        const int span = std::min(frames - i, m_blockLength - m_partialFill);
        for (int c = 0; c < channels; ++c)
            std::copy_n(in[c] + i, span, m_partial + c * m_blockLength + m_partialFill);
        m_partialFill += span;
        i += span;
        if (m_partialFill == m_blockLength)
        {
            for (int c = 0; c < channels; ++c)
                rows[c] = m_partial + c * m_blockLength;
            measure(rows, channels);
            m_partialFill = 0;
        }
    }
}

// Where a hit in a block starts: at its first frame whose slope rises as far
// above the blocks before as the block's slopes do. Slopes, sample to sample,
// weigh a sound by its frequency: a hit's broadband edge stands out over a
// held low note or chord that masks it in the signal itself. How loud a hit
// is, against what came before and what follows, is the signal's own energy.
void COnsetDetector::measure(const float* const* block, int channels)
{
    Energy energy;
    for (int c = 0; c < channels; ++c)
    {
        float* slope = m_slopes + c * m_blockLength;
        slope[0] = block[c][0] - m_lastSample[c];
        for (int i = 1; i < m_blockLength; ++i)
            slope[i] = block[c][i] - block[c][i - 1];
        m_lastSample[c] = block[c][m_blockLength - 1];
        float signal = 0.0f;
        float slopes = 0.0f;
        vnlfFunctionTable.vnlfDotProduct(block[c], block[c], &signal, m_blockLength);
        vnlfFunctionTable.vnlfDotProduct(slope, slope, &slopes, m_blockLength);
        energy.signal += signal;
        energy.slope += slopes;
    }
    const std::int64_t start = m_position;
    m_position += m_blockLength;
    const float before = *std::max_element(m_history.data(), m_history.data() + kHistoryBlocks);
    if (!(energy.slope > kRise * before))
    {
        endBlock(energy, -1);
        return;
    }
    const float loudSquare = kRise * before / static_cast<float>(m_blockLength);
    int loud = 0;
    for (; loud < m_blockLength - 1; ++loud)
    {
        float square = 0.0f;
        for (int c = 0; c < channels; ++c)
            square += m_slopes[c * m_blockLength + loud] * m_slopes[c * m_blockLength + loud];
        if (square > loudSquare)
            break;
    }
    endBlock(energy, start + loud);
}

// A block that rises far above those before (`loudFrom` where it does, -1
// where it does not) starts a rise, or starts it over when it jumps as far
// above the block before it: a faint precursor (a plectrum's scrape, a
// stick's touch) goes ahead of the hit itself.
void COnsetDetector::endBlock(Energy energy, std::int64_t loudFrom)
{
    const float levelBefore = m_level;
    m_history[m_historyNext] = energy.slope;
    m_historyNext = (m_historyNext + 1) % kHistoryBlocks;
    m_level = std::max(energy.signal, m_level * kLevelDecay);
    markOvertaken(m_last.signal + energy.signal);
    const bool startsOver = m_riseAt >= 0 && energy.slope > m_startOver;
    if (loudFrom >= 0 && (m_riseAt < 0 || startsOver))
    {
        m_levelBefore = levelBefore;
        m_riseAt = loudFrom;
        m_riseBlocks = 0;
        // A hit that starts in the block's last few frames leaves the block
        // faint, and the next would start it over: its frames from the
        // first loud one stand for the block.
        const auto lead = static_cast<float>(std::max<std::int64_t>(m_position - loudFrom, 1));
        m_startOver = kRise * energy.slope * static_cast<float>(m_blockLength) / lead;
        m_riseEarly = 0.0f;
        m_risePeak = 0.0f;
        m_riseTop = 0.0f;
    }
    else if (m_riseAt >= 0)
    {
        judge(energy);
    }
    m_last = energy;
}

// A rise is a hit when its loudest early pair of blocks comes close to the
// loudest pair soon after (pairs, so that noise has a level): a swell, a
// faded-in burst or a vowel rises from nothing too, but slowly.
void COnsetDetector::judge(Energy energy)
{
    ++m_riseBlocks;
    const float pair = m_last.slope + energy.slope;
    m_startOver = kRise * energy.slope;
    if (m_riseBlocks <= kEarlyBlocks)
        m_riseEarly = std::max(m_riseEarly, pair);
    m_risePeak = std::max(m_risePeak, pair);
    m_riseTop = std::max(m_riseTop, m_last.signal + energy.signal);
    if (m_riseBlocks < kJudgedBlocks)
        return;
    const bool audible = m_riseTop >= kAudibleBelowLevel * m_levelBefore &&
                         m_riseTop >= kSilentPerSample * static_cast<float>(m_blockLength);
    if (audible && m_riseEarly >= kCloseToTop * m_risePeak)
    {
        const bool standsOut = m_riseTop >= kStandsOut * 2.0f * m_levelBefore;
        m_hits[(m_hitNext + m_hitCount) % kMaxHits] = Hit{m_riseAt, m_riseTop, standsOut, -1};
        m_lowestOpenTop = std::min(m_lowestOpenTop, m_riseTop);
        if (m_hitCount < kMaxHits)
            ++m_hitCount;
        else
            m_hitNext = (m_hitNext + 1) % kMaxHits;
    }
    m_riseAt = -1;
}

// A pair of blocks well above a hit's loudest ends the hit's own sound:
// what follows is a sound of its own, a vowel after its consonant.
void COnsetDetector::markOvertaken(float pair)
{
    if (!(pair > kOvertaken * m_lowestOpenTop))
        return;
    m_lowestOpenTop = std::numeric_limits<float>::infinity();
    for (int k = 0; k < m_hitCount; ++k)
    {
        Hit& hit = m_hits[(m_hitNext + k) % kMaxHits];
        if (hit.overtaken < 0 && pair > kOvertaken * hit.top)
            hit.overtaken = m_position - m_blockLength;
        if (hit.overtaken < 0)
            m_lowestOpenTop = std::min(m_lowestOpenTop, hit.top);
    }
}

std::int64_t COnsetDetector::firstHit(std::int64_t from, std::int64_t to, bool withRise) const
{
    for (int k = 0; k < m_hitCount; ++k)
    {
        const std::int64_t hit = m_hits[(m_hitNext + k) % kMaxHits].at;
        if (hit >= from && hit < to)
            return hit;
    }
    return withRise && m_riseAt >= from && m_riseAt < to ? m_riseAt : -1;
}

const COnsetDetector::Hit* COnsetDetector::hit(std::int64_t at) const
{
    for (int k = 0; k < m_hitCount; ++k)
    {
        const Hit& found = m_hits[(m_hitNext + k) % kMaxHits];
        if (found.at == at)
            return &found;
    }
    return nullptr;
}
