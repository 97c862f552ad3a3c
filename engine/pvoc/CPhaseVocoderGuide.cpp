#include "engine/pvoc/CPhaseVocoderGuide.h"

#include <algorithm>
#include <utility>

namespace
{
// What frequency picking leaves of a frame without partials: the first bin
// and the band's top.
constexpr int kImpulsePeaks = 2;
} // namespace

void CPhaseVocoderGuide::setWindowLength(int windowLength)
{
    m_onsets.setWindowLength(windowLength);
}

void CPhaseVocoderGuide::setOnsets(const COnsetDetector* detector)
{
    m_onsets.setDetector(detector);
}

void CPhaseVocoderGuide::reset()
{
    m_onsets.reset();
    m_spanBias = CWindowSpanBias{};
    m_previousSpanBias = CWindowSpanBias{};
    m_streamFrames = 0;
    m_lastRatio = 1.0f;
    m_lastInputHop = 0;
}

void CPhaseVocoderGuide::prime(int inputHop)
{
    m_onsets.push(inputHop, false);
}

// The stream's first frame restarts every peak anyway: onsets are looked for
// from its second on.
FrameGuidance CPhaseVocoderGuide::begin(int inputHop, float ratio)
{
    m_onsets.push(inputHop, m_streamFrames > 0);
    FrameGuidance guidance;
    guidance.onset = m_onsets.frame(ratio, inputHop);
    return guidance;
}

// A note that fills only part of the window, starting or ending in silence
// or both, tilts its bins' phase advances towards their own centres: picked
// by frequency, a partial's peak falls bins away from its top and its region
// turns at that bin's advance, which puts the frames out of step and pulls a
// short note's energy late. Its magnitudes still show where the partials are.
// An impulse, whose bins all measure their own centres, keeps the single
// region the frequencies give it.
void CPhaseVocoderGuide::guide(FrameGuidance& guidance, const float* window, const float* frame, int fftSize,
                               int inputHop, float ratio, int frequencyPeaks)
{
    measureSpan(window, frame, fftSize);
    m_streamFrames = std::min(m_streamFrames + 1, 3);
    guidance.partlyFilled = m_spanBias.truncated();
    guidance.peaksByMagnitude = guidance.partlyFilled && frequencyPeaks > kImpulsePeaks;
    guidance.correctsSpanBias = m_spanBias.truncated() || m_previousSpanBias.truncated();
    guidance.propagationRatio = propagationRatio(inputHop);
    guidance.drawsToAnalysisPhases = guidance.propagationRatio == 1.0f;
    guidance.comparison = comparison(guidance.propagationRatio, fftSize, inputHop);
    m_lastRatio = ratio;
    m_lastInputHop = inputHop;
}

double CPhaseVocoderGuide::spanBiasChange(double offset) const
{
    return m_spanBias.phase(offset) - m_previousSpanBias.phase(offset);
}

// Digital silence on either side of the signal in the reference's frame.
void CPhaseVocoderGuide::measureSpan(const float* window, const float* frame, int fftSize)
{
    const int n = fftSize;
    int first = 0;
    while (first < n && frame[first] == 0.0f)
        ++first;
    int end = n;
    while (end > first && frame[end - 1] == 0.0f)
        --end;
    std::swap(m_spanBias, m_previousSpanBias);
    if (first == n)
        m_spanBias.measure(window, frame, n, 0, n);
    else
        m_spanBias.measure(window, frame, n, first, end);
}

// This frame lies one output hop of the previous frame after it in the
// output, but one input hop of its own after it in the input: the ratio in
// force one frame earlier, rescaled when the input hop has changed since.
float CPhaseVocoderGuide::propagationRatio(int inputHop) const
{
    if (m_lastInputHop == 0 || m_lastInputHop == inputHop)
        return m_lastRatio;
    return m_lastRatio * static_cast<float>(m_lastInputHop) / static_cast<float>(inputHop);
}

FrameGuidance::Comparison CPhaseVocoderGuide::comparison(float propagationRatio, int fftSize, int inputHop) const
{
    using Comparison = FrameGuidance::Comparison;
    if (propagationRatio > 1.0f && inputHop == fftSize / 4)
        return Comparison::lastAtBaseHop;
    if (m_streamFrames == 2)
        return Comparison::lastAtStreamStart;
    if (m_previousSpanBias.noteStarts())
        return Comparison::lastAfterNoteStart;
    return Comparison::frameBeforeLast;
}
