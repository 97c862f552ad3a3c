#include "engine/pvoc/COnsetPlacement.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>

namespace
{
// 12 dB above the loudest block before it.
constexpr float kOnsetRise = 16.0f;
// The band split spreads a hit back over the samples just ahead of it: a
// block 3 dB above those before it may be the hit's leading edge, which the
// hit itself then need only pass by 8 dB.
constexpr float kLeadingEdge = 2.0f;
constexpr float kPastLeadingEdge = 6.0f;
// A rise that stays 30 dB below what was heard in the last half second or so
// (the level falls by 60 dB over 700 blocks), or below -80 dB full scale, is
// residue: a band's ringing after a note, not a hit.
constexpr float kLevelDecay = 0.98f;
constexpr float kAudibleBelowLevel = 1.0e-3f;
constexpr float kSilentPerSample = 1.0e-8f;
} // namespace

bool COnsetPlacement::allocate(int windowLength)
{
    vnlfInit(-1);
    m_windowLength = windowLength;
    m_blockLength = std::max(1, windowLength / kBlocksPerWindow);
    if (!m_history.allocate(kHistoryBlocks))
        return false;
    reset();
    return true;
}

void COnsetPlacement::reset()
{
    std::fill_n(m_history.data(), kHistoryBlocks, 0.0f);
    m_historyNext = 0;
    m_blockFill = 0;
    m_blockEnergy = 0.0f;
    m_level = 0.0f;
    m_levelBefore = 0.0f;
    m_before = 0.0f;
    m_loudSquare = 0.0f;
    m_loudFrom = -1;
    m_pastEdge = false;
    m_riseOnEdge = false;
    m_riseBlocks = -1;
    m_riseLead = 0;
    m_riseLast = 0.0f;
    m_riseEarly = 0.0f;
    m_risePeak = 0.0f;
    m_onsetAge = -1;
    m_onsetEnergy = 0.0f;
    m_restarted = false;
}

void COnsetPlacement::push(const float* input, int count, bool searching)
{
    m_searching = searching;
    for (int i = 0; i < count;)
    {
        if (m_blockFill == 0)
            startBlock();
        const int span = std::min(count - i, m_blockLength - m_blockFill);
        scan(input + i, span);
        if (m_onsetAge >= 0)
            m_onsetAge += span;
        i += span;
        m_blockFill += span;
        if (m_blockFill == m_blockLength)
        {
            pushBlock(m_blockEnergy);
            m_blockFill = 0;
            m_blockEnergy = 0.0f;
        }
    }
    if (m_onsetAge > m_windowLength)
        m_onsetAge = -1;
}

// The next `count` samples of the block in progress: the first loud one,
// then the energy.
void COnsetPlacement::scan(const float* input, int count)
{
    int i = 0;
    for (; m_loudFrom < 0 && i < count; ++i)
    {
        const float square = input[i] * input[i];
        if (square > m_loudSquare)
            m_loudFrom = m_blockFill + i;
        m_blockEnergy += square;
    }
    for (; i < count; ++i)
        m_blockEnergy += input[i] * input[i];
}

// An onset lies at the block's first sample that rises as far above the
// blocks before as the block does.
void COnsetPlacement::startBlock()
{
    const int newest = (m_historyNext + kHistoryBlocks - 1) % kHistoryBlocks;
    float older = 0.0f;
    for (int b = 0; b < kHistoryBlocks; ++b)
        older = b == newest ? older : std::max(older, m_history[b]);
    const float last = m_history[newest];
    m_pastEdge = last > kLeadingEdge * older;
    m_before = std::max(older, m_pastEdge ? kPastLeadingEdge / kOnsetRise * last : last);
    m_loudSquare = kOnsetRise * m_before / static_cast<float>(m_blockLength);
    m_loudFrom = -1;
}

// A rise during the blocks that test an earlier one starts over when it
// jumps as far above the block before it and does not follow right on the
// rise (a hit that starts late in a block jumps again in the next): the faint
// spread of a hit that the band split puts ahead of it rises first. Right
// after a rise that followed a leading edge, such a jump starts over too:
// that rise was still the edge.
void COnsetPlacement::pushBlock(float energy)
{
    const float levelBefore = m_level;
    m_history[m_historyNext] = energy;
    m_historyNext = (m_historyNext + 1) % kHistoryBlocks;
    m_level = std::max(energy, m_level * kLevelDecay);
    const bool rises = m_searching && energy > kOnsetRise * m_before;
    const bool startsOver = (m_riseBlocks == 0 ? m_riseOnEdge : m_riseBlocks > 0) && energy > kOnsetRise * m_riseLast;
    if (rises && (m_riseBlocks < 0 || startsOver))
    {
        m_riseOnEdge = m_pastEdge;
        m_levelBefore = levelBefore;
        m_riseLead = m_blockLength - std::max(m_loudFrom, 0);
        m_riseBlocks = 0;
        m_riseLast = energy;
        m_riseEarly = energy;
        m_risePeak = energy;
    }
    else if (m_riseBlocks >= 0)
    {
        confirm(energy);
    }
}

// A rise is percussive when its first two blocks come within 6 dB of any two
// over the next few (pairs, so that noise has a level): out of silence, a
// swell or a faded-in burst rises from nothing too, but slowly.
void COnsetPlacement::confirm(float energy)
{
    ++m_riseBlocks;
    const float pair = m_riseLast + energy;
    m_riseLast = energy;
    if (m_riseBlocks == 1)
        m_riseEarly = pair;
    m_risePeak = std::max(m_risePeak, pair);
    if (m_riseBlocks < kConfirmBlocks)
        return;
    const bool audible = m_risePeak >= kAudibleBelowLevel * m_levelBefore &&
                         m_risePeak >= kSilentPerSample * static_cast<float>(m_blockLength);
    if (audible && m_riseEarly >= 0.25f * m_risePeak)
        track(m_riseEarly, m_riseBlocks * m_blockLength + m_riseLead);
    m_riseBlocks = -1;
}

// A louder onset right after a faint one (the band split spreads a hit back
// into the silence before it) takes its place until the first one restarts.
void COnsetPlacement::track(float energy, int age)
{
    if (m_onsetAge >= 0 && !m_restarted && !(energy > kOnsetRise * m_onsetEnergy))
        return;
    m_onsetAge = age;
    m_onsetEnergy = energy;
    m_restarted = false;
}

// Where the onset lies in the window and where the stretch maps it: before
// the frame it crosses the centre in (give or take half a hop), a frame
// stands for what precedes the onset and its leading edge alone; that frame
// restarts on it, moved to the mapped place; the frames after it carry it on
// from there, and leave out what they would place ahead of it. Without a
// stretch nothing moves.
OnsetFrame COnsetPlacement::frame(float ratio, int inputHop)
{
    OnsetFrame frame;
    if (m_onsetAge < 0 || ratio == 1.0f)
        return frame;
    const int half = m_windowLength / 2;
    const int at = m_windowLength - m_onsetAge;
    const int mapped = std::clamp(half + static_cast<int>(ratio * static_cast<float>(at - half)), 0, m_windowLength);
    if (!m_restarted && at <= half + inputHop / 2)
    {
        m_restarted = true;
        frame.restart = true;
        frame.shift = static_cast<float>(mapped - at);
    }
    else if (!m_restarted)
    {
        const int edge = at - kLeadingEdgeBlocks * m_blockLength;
        frame.ignoreFrom = edge;
        frame.ignoreTo = m_windowLength;
        frame.cutFrom = std::min(edge, mapped);
        frame.cutTo = m_windowLength;
    }
    else
    {
        frame.unlocked = true;
        frame.cutTo = mapped;
    }
    return frame;
}
