#include "engine/psola_synthesis/CMarkSelection.h"

#include "engine/marks/CPitchMarksIf.h"
#include "engine/marks/OnsetMark.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// Marks on either side of a grain that its spacing averages over.
constexpr int kPeriodSpan = 2;
// Share of the marks' summed distance from the read position that moves the
// next search target: half settles a locked pattern without doubling the
// error of single grains.
constexpr double kSelectionFeedback = 0.5;
// How far the sin^3 crossfade's mean lies behind a linear one, in fades:
// 1/2 - 4/(3 pi). Grains that step through the input faster or slower than
// the output lag the stretch by that share of the step's excess.
constexpr double kFadeLag = 0.5 - 4.0 / (3.0 * kPi);
} // namespace

int readTarget(double position)
{
    return static_cast<int>(std::clamp(position, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

double CMarkSelection::lagged(double readPosition, int length) const
{
    return readPosition + kFadeLag * length * (m_settings.readIncrement - 1.0f);
}

// The search compares whole samples and keeps the earlier of two equally near
// marks. Where a stretch repeats marks, nearest alone is biased whenever the
// read position steps in a whole fraction of the mark distance (a stretch of
// two plays every mark twice, the second grain half a period late, every
// time): there the selection error is fed back into the next target, so the
// marks played follow the read position on average. Skipping marks has no
// such lock, and the feedback would only scatter the grains. Repeating marks
// with transients in time, the grains are chosen about the read position less
// the fades' lag.
int CMarkSelection::select(const GrainCursor& c, double* error) const
{
    const PlacementPolicy& policy = m_settings.policy;
    const double read = policy.cut == CutRule::AnchorAndLag ? lagged(c.readPosition, c.grainLength) : c.readPosition;
    const double feedback = policy.selectionFeedback ? kSelectionFeedback : 0.0;
    const double target = read - feedback * *error;
    int index = m_marks.findNearest(c.previousMark, readTarget(target));
    if (index < 0)
        return -1;
    index = nearerOfPair(index, target);
    const int previous = c.previousMark;
    const float threshold = m_settings.onsetThreshold;
    if (policy.transientGrains)
    {
        // A transient mark is played once: its repeat moves on to the next mark.
        if (index == previous && isOnset(m_marks, index, threshold))
            ++index;
        // A transient mark is never skipped.
        if (index > previous + 1 && isOnset(m_marks, index - 1, threshold))
            --index;
    }
    // Kept within half a mark distance, so a jump of the read position is not chased.
    const double summed = *error + m_marks.getPosition(index) - read;
    const double bound = 0.5 * std::max(m_marks.getDistanceToNext(index), 1);
    *error = std::clamp(summed, -bound, bound);
    return index;
}

int CMarkSelection::nearerOfPair(int index, double target) const
{
    if (index + 1 >= m_marks.getCount())
        return index;
    const double before = target - m_marks.getPosition(index);
    const double after = m_marks.getPosition(index + 1) - target;
    return after < before ? index + 1 : index;
}

int CMarkSelection::tailLength(int index, int grainLength, double* carry) const
{
    int distance = m_marks.getDistanceToNext(index);
    if (distance < 0)
        distance = static_cast<int>(static_cast<float>(grainLength) * m_settings.pitchFactor + 0.5f);
    else if (m_settings.policy.evenSpacing)
        distance = localPeriod(index, distance, carry);
    return m_settings.clampGrain(distance);
}

// Marks lie on whole samples, so their distances alternate around the true
// period; a stretch that repeats or skips marks would pick those distances
// unevenly and shift the pitch by up to a sample per period. The mean
// distance over the marks around index, its fraction carried from grain to
// grain, spaces the grains at the true period instead.
int CMarkSelection::localPeriod(int index, int distance, double* carry) const
{
    const int first = std::max(0, index - kPeriodSpan);
    const int last = std::min(m_marks.getCount() - 1, index + kPeriodSpan);
    const double period = static_cast<double>(m_marks.getPosition(last) - m_marks.getPosition(first)) / (last - first);
    // Only where the marks run evenly: across a change of period the mark's own distance holds.
    if (std::fabs(period - distance) > 1.0)
        return distance;
    const int spaced = static_cast<int>(std::floor(period + *carry + 0.5));
    *carry += period - spaced;
    return spaced;
}

// Without a mark beyond its skip distance a transient is played as a normal grain.
int CMarkSelection::transientLength(const GrainCursor& c, int index) const
{
    if (!m_settings.policy.transientGrains || c.inTransient || !isOnset(m_marks, index, m_settings.onsetThreshold))
        return -1;
    int found = index;
    const int skip = static_cast<int>(static_cast<float>(m_settings.transientSkip) * m_settings.inversePitch);
    int length = m_marks.findNextBeyond(&found, skip);
    if (length < 0)
        return -1;
    const int position = m_marks.getPosition(index);
    for (int i = index + 1; i < found; ++i)
    {
        if (isOnset(m_marks, i, m_settings.onsetThreshold))
        {
            length = m_marks.getPosition(i) - position;
            break;
        }
    }
    return m_settings.clampGrain(length);
}

int CMarkSelection::transientSpan(const GrainCursor& c, int markPosition) const
{
    const long long half = (static_cast<long long>(markPosition) - c.lastTransientPosition) >> 1;
    return static_cast<int>(std::clamp(half, 0LL, static_cast<long long>(reach(c.grainLength, c.repeatCount))));
}

int CMarkSelection::reach(int grainLength, int repeatCount) const
{
    const long long span = static_cast<long long>(std::max(grainLength, 0)) * repeatCount;
    return static_cast<int>(std::min(span, static_cast<long long>(m_settings.longestGrain())));
}

} // namespace PSOLASynthForLumoraPro
