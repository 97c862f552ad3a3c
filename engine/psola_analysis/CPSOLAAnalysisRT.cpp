/*
 * Places marks without correlation: each chunk of input is mixed to the front of the mono buffer
 * and given to a short-frame pitch tracker, and marks follow one smoothed period apart until they
 * pass the stream position. Sizes come from windowRateBand alone. initialise builds only the
 * tracker and the mono buffer, so the base class's correlators, filters and tracker buffer stay
 * unused. The base class's advance and flush still work from m_lastMarkPosition, which placeMarks
 * keeps at the last mark.
 */
#include "engine/psola_analysis/CPSOLAAnalysisRT.h"

#include "engine/RateBand.h"
#include "engine/marks/CPitchMarksIf.h"
#include "engine/tracker/CPitchTrack.h"

#include <algorithm>

namespace
{
constexpr int kShortFrameTracker = 0;
constexpr int kBufferAlignment = 32;
} // namespace

CPSOLAAnalysis::Settings CPSOLAAnalysisRT::settingsFor(float sampleRate)
{
    const int band = windowRateBand(sampleRate);
    Settings settings{};
    // At a band of 1: N = 1024, a buffer of 8192, a smallest period of 32, and an advance and
    // search range of 512.
    settings.baseLength = 1024 * band;
    settings.bufferCapacity = 8192 * band;
    settings.minPeriod = 32 * band;
    settings.advanceStep = settings.baseLength >> 1;
    settings.padBlock = settings.baseLength;
    settings.searchRange = settings.baseLength >> 1;
    settings.trackerEnabled = true;
    return settings;
}

CPSOLAAnalysisRT::CPSOLAAnalysisRT(CPitchMarksIf* marks, float sampleRate, int channels)
    : CPSOLAAnalysis(marks, sampleRate, channels, settingsFor(sampleRate)), m_smoothedPeriod(m_minPeriod)
{
}

VnlStatus CPSOLAAnalysisRT::initialise()
{
    if (createPitchTrack(&m_tracker, static_cast<int>(m_sampleRate), 1, kShortFrameTracker) != kStatusOk)
        return kStatusOutOfMemory;
    if (!m_mono.allocate(m_bufferCapacity, kBufferAlignment))
        return kStatusOutOfMemory;
    addFirstMark();
    return kStatusOk;
}

int CPSOLAAnalysisRT::reset()
{
    CPSOLAAnalysis::reset();
    m_streamPosition = 0;
    m_runningPosition = 0.0;
    m_smoothedPeriod = m_minPeriod;
    return 0;
}

int CPSOLAAnalysisRT::analyse(const float* const* input, int frames)
{
    const int chunkLimit = std::min(m_bufferCapacity, CPitchTrack::kMaxFrames);
    for (int offset = 0; input != nullptr && offset < frames;)
    {
        const int chunk = std::min(frames - offset, chunkLimit);
        // Each chunk overwrites the buffer from index 0; nothing is kept between chunks.
        m_fill = 0;
        mix(input, offset, chunk);
        m_streamPosition += chunk;
        m_tracker->process(m_mono, chunk, &m_trackerResult);
        placeMarks();
        offset += chunk;
    }
    m_fill = 0;
    return 0;
}

void CPSOLAAnalysisRT::placeMarks()
{
    const float f0 = m_trackerResult.f0;
    // Unvoiced input restarts the smoothing at the smallest period.
    double target = m_minPeriod;
    if (f0 > 0.0f)
        target = std::max(1.0f, std::min(m_sampleRate / f0, static_cast<float>(m_baseLength)));
    else
        m_smoothedPeriod = target;
    while (static_cast<double>(m_streamPosition) > m_runningPosition)
    {
        // Example: smoothed 100 moving towards a target of 200 gives 150, then 175, then 187.5;
        // the loop leaves the last mark at or past the stream position.
        m_smoothedPeriod = 0.5 * m_smoothedPeriod + 0.5 * target;
        m_runningPosition += m_smoothedPeriod;
        m_marks->addMark(static_cast<int>(m_runningPosition), m_trackerResult.voicing, m_trackerResult.level, 0.0f,
                         m_trackerResult.spread, static_cast<float>(m_smoothedPeriod));
    }
    m_lastMarkPosition = static_cast<int>(m_runningPosition);
}
