#include "engine/pvoc/CPhaseVocoderPeaks.h"

#include "engine/EngineSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float kTwoPi = 6.2831855f;
} // namespace

CPhaseVocoderPeaks::CPhaseVocoderPeaks(int* regionPeak, int* peaks, int* peakScratch, int fftLength)
    : m_regionPeak(regionPeak), m_peaks(peaks), m_scratch(peakScratch), m_fftLength(fftLength),
      m_halfLength(fftLength / 2)
{
}

int CPhaseVocoderPeaks::pick(const float* magnitude, const float* advance, int inputHop, int maxBin)
{
    estimateFrequencies(advance, inputHop, maxBin);
    return pickFromEstimates(magnitude, maxBin);
}

int CPhaseVocoderPeaks::pickByMagnitude(const float* magnitude, int maxBin)
{
    climbMagnitudes(magnitude, maxBin);
    return pickFromEstimates(magnitude, maxBin);
}

// A bin below a higher neighbour above takes that neighbour's top, else one
// below a higher neighbour below. Bin 1 climbs only onto a hill within the
// low range: the peak rules take the first candidate for bin 1 and pass it
// over above the low range, so a lowest hill there would be lost. The top of
// the band, which closes every peak list, stays its own.
void CPhaseVocoderPeaks::climbMagnitudes(const float* magnitude, int maxBin)
{
    const int lowRange = EngineSizes::lowRangeBins(m_fftLength);
    const auto climbsUp = [&](int k) {
        return k + 1 < maxBin && magnitude[k + 1] > magnitude[k] && (k != 1 || m_regionPeak[2] < lowRange);
    };
    for (int k = maxBin - 1; k >= 0; --k)
        m_regionPeak[k] = climbsUp(k) ? m_regionPeak[k + 1] : k;
    for (int k = 2; k < maxBin - 1; ++k)
    {
        if (!climbsUp(k) && magnitude[k - 1] > magnitude[k])
            m_regionPeak[k] = m_regionPeak[k - 1];
    }
}

int CPhaseVocoderPeaks::pickFromEstimates(const float* magnitude, int maxBin)
{
    const int candidateCount = findCandidates(maxBin);
    const int peakCount = finishList(selectPeaks(magnitude, candidateCount, maxBin), candidateCount, maxBin);
    assignRegions(peakCount, maxBin);
    return peakCount;
}

void CPhaseVocoderPeaks::estimateFrequencies(const float* advance, int inputHop, int maxBin)
{
    const float binsPerRadian = static_cast<float>(m_fftLength) / (static_cast<float>(inputHop) * kTwoPi);
    const int topBin = m_halfLength - 1;
    for (int k = 0; k < maxBin; ++k)
    {
        const float estimate = std::floor(binsPerRadian * advance[k] + 0.5f);
        // The negated test also sends a NaN estimate to the bin itself.
        if (!(estimate >= 1.0f))
            m_regionPeak[k] = k;
        else
            m_regionPeak[k] = estimate > static_cast<float>(topBin) ? topBin : static_cast<int>(estimate);
    }
}

// A candidate is where the estimates stop pointing upwards: the bin below
// still points above itself while this one points at or below itself. This
// holds from the lowest bin on: low bins that were all their own peaks were
// never locked to a partial, and a bass note's attack spread over hundreds of
// samples once the stretch left 1.
int CPhaseVocoderPeaks::findCandidates(int maxBin)
{
    int count = 0;
    for (int k = 1; k < maxBin; ++k)
    {
        const bool belowPointsUp = k == 1 || m_regionPeak[k - 1] - (k - 1) > 0;
        if (m_regionPeak[k] - k < 1 && belowPointsUp)
            m_peaks[count++] = k;
    }
    return count;
}

int CPhaseVocoderPeaks::selectPeaks(const float* magnitude, int candidateCount, int maxBin)
{
    int count = 0;
    int j = takeLowAndSecond(magnitude, candidateCount, count);
    j = takeMiddle(magnitude, candidateCount, j, maxBin, count);
    takeUpper(magnitude, candidateCount, j, count);
    return count;
}

int CPhaseVocoderPeaks::takeLowAndSecond(const float* magnitude, int candidateCount, int& count)
{
    const int lowLimit = EngineSizes::lowRangeBins(m_fftLength);
    int j = 0;
    while (j < candidateCount && m_peaks[j] < lowLimit)
        m_scratch[count++] = m_peaks[j++];
    if (j > 1)
        return j;
    if (candidateCount > 1)
    {
        const float second = magnitude[m_peaks[1]];
        if (candidateMagnitude(magnitude, 2, candidateCount) <= second || magnitude[m_peaks[0]] > second)
            m_scratch[count++] = m_peaks[1];
    }
    return 2;
}

int CPhaseVocoderPeaks::takeMiddle(const float* magnitude, int candidateCount, int j, int maxBin, int& count)
{
    const int limit = std::min(EngineSizes::middleLimitBins(m_fftLength), maxBin);
    if (j >= candidateCount || m_peaks[j] >= limit)
        return j;
    int lo = regionBottom(j);
    for (; j < candidateCount && m_peaks[j] < limit; ++j)
    {
        const int t = std::max(m_peaks[j], 1);
        const int hi = regionTop(j, candidateCount, maxBin);
        if (magnitude[t] >= magnitude[lo] && magnitude[t] >= magnitude[hi])
            m_scratch[count++] = t;
        lo = hi + 1;
    }
    return j;
}

int CPhaseVocoderPeaks::regionBottom(int j) const
{
    int bin = std::max(m_peaks[j], 1);
    while (bin >= 1 && nearer(bin, j, j - 1))
        --bin;
    return bin + 1;
}

int CPhaseVocoderPeaks::regionTop(int j, int candidateCount, int maxBin) const
{
    // Past the last candidate nothing bounds the region from above.
    const bool lastCandidate = j + 1 >= candidateCount;
    int bin = std::max(m_peaks[j], 1);
    while (bin < m_halfLength - 1 && bin <= maxBin - 2 && (lastCandidate || nearer(bin, j, j + 1)))
        ++bin;
    return std::min(bin - 1, maxBin - 2);
}

void CPhaseVocoderPeaks::takeUpper(const float* magnitude, int candidateCount, int j, int& count)
{
    for (j = std::max(j, 1); j < candidateCount; ++j)
    {
        const float here = magnitude[m_peaks[j]];
        if (candidateMagnitude(magnitude, j + 1, candidateCount) <= here && magnitude[m_peaks[j - 1]] <= here)
            m_scratch[count++] = m_peaks[j];
    }
}

// The top of the band always closes the list; without any peak the
// candidates serve. It follows the last peak rather than replacing it: a
// replaced peak's partial would be locked to a neighbour's rotation. Peaks
// lie below maxBin - 1 or are it, so the list fits its G entries.
int CPhaseVocoderPeaks::finishList(int peakCount, int candidateCount, int maxBin)
{
    if (peakCount > 0)
        std::copy(m_scratch, m_scratch + peakCount, m_peaks);
    else
        peakCount = candidateCount;
    const int top = std::max(maxBin - 1, 0);
    if (peakCount == 0 || m_peaks[peakCount - 1] != top)
        m_peaks[peakCount++] = top;
    return peakCount;
}

void CPhaseVocoderPeaks::assignRegions(int peakCount, int maxBin)
{
    int j = 1;
    for (int k = 0; k < maxBin; ++k)
    {
        const int estimate = m_regionPeak[k];
        while (j < peakCount && std::abs(estimate - m_peaks[j - 1]) > std::abs(estimate - m_peaks[j]))
            ++j;
        m_regionPeak[k] = m_peaks[j - 1];
        j = std::max(j - 1, 1);
    }
}

float CPhaseVocoderPeaks::candidateMagnitude(const float* magnitude, int j, int candidateCount) const
{
    return j < candidateCount ? magnitude[m_peaks[j]] : 0.0f;
}

bool CPhaseVocoderPeaks::nearer(int bin, int j, int other) const
{
    const int estimate = m_regionPeak[bin];
    return std::abs(estimate - m_peaks[j]) < std::abs(estimate - m_peaks[other]);
}
