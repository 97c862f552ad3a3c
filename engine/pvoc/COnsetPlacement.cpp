#include "engine/pvoc/COnsetPlacement.h"

#include "engine/onsets/COnsetDetector.h"

#include <algorithm>

void COnsetPlacement::reset()
{
    m_position = 0;
    m_searchFrom = 0;
    m_onset = -1;
    m_restarted = false;
}

// A hit is placed from the frame it enters the window in; once restarted, the
// next hit in the window takes its place.
void COnsetPlacement::push(int count, bool searching)
{
    m_position += count;
    if (!searching)
        m_searchFrom = m_position;
    if (m_onset >= 0 && m_position - m_onset > m_windowLength)
        m_onset = -1;
    if (m_detector == nullptr || (m_onset >= 0 && !m_restarted))
        return;
    const std::int64_t from = std::max({m_searchFrom, m_onset + 1, m_position - m_windowLength});
    const std::int64_t hit = m_detector->firstHit(from, m_position);
    if (hit >= 0)
    {
        m_onset = hit;
        m_restarted = false;
    }
}

// Where the hit lies in the window and where the stretch maps it: before
// the frame it crosses the centre in (give or take half a hop), a frame
// stands for what precedes the hit and its leading edge alone (analysed, the
// hit would land ahead of itself by the stretch's drift times its distance
// from the centre); where the hit stands out, what precedes it ends there,
// and so does the frame, at the mapped place; a held chord under the hit
// goes on through it. The frame it crosses the centre in restarts on it,
// moved to the mapped place; the frames after it carry it on from there, and
// leave out what they would place ahead of it. Without a stretch nothing moves.
OnsetFrame COnsetPlacement::frame(float ratio, int inputHop)
{
    OnsetFrame frame;
    const COnsetDetector::Hit* hit = m_onset < 0 ? nullptr : m_detector->hit(m_onset);
    if (hit == nullptr || ratio == 1.0f)
        return frame;
    const int half = m_windowLength / 2;
    const int at = m_windowLength - static_cast<int>(m_position - m_onset);
    const int mapped = std::clamp(half + static_cast<int>(ratio * static_cast<float>(at - half)), 0, m_windowLength);
    if (!m_restarted && at <= half + inputHop / 2)
    {
        m_restarted = true;
        frame.restart = true;
        frame.shift = static_cast<float>(mapped - at);
    }
    else if (!m_restarted)
    {
        const int edge = at - kLeadingEdgeBlocks * m_detector->blockLength();
        frame.ignoreFrom = edge;
        frame.ignoreTo = m_windowLength;
        if (hit->standsOut)
        {
            frame.cutFrom = std::min(edge, mapped);
            frame.cutTo = m_windowLength;
        }
    }
    else if (m_restarted)
    {
        const std::int64_t overtaken = hit->overtaken;
        frame.unlocked = overtaken < 0 || overtaken >= m_position;
        frame.cutTo = mapped;
    }
    return frame;
}
