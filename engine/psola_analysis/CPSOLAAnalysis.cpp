/*
 * Places pitch marks by cross-correlating two overlapping stretches of a mono mix whose buffer
 * index 0 always sits at the last mark position, so that the lag picked near the expected one
 * gives the distance to the next mark. analyse mixes input into that buffer, and with the tracker
 * also into a second buffer that the tracker consumes; placeMarks then closes one segment per
 * mark, measuring its energy and onset before dropping it from the front. With the tracker
 * enabled, each reported period resizes the window and the search range and picks the shortest
 * correlator that fits. settingsFor fixes the sizes, initialise must succeed before analyse, and
 * flush pads with silence to finish the list.
 */
#include "engine/psola_analysis/CPSOLAAnalysis.h"

#include "engine/RateBand.h"
#include "engine/marks/CPitchMarksIf.h"
#include "engine/marks/OnsetMark.h"
#include "engine/psola_analysis/CKKF.h"
#include "engine/psola_analysis/CSimpleFIRFilter.h"
#include "engine/psola_analysis/CSimpleIIRFilter.h"
#include "engine/tracker/CPitchTrack.h"
#include "foundation/VnlfFunctionTable.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kBufferAlignment = 32;
constexpr int kSmallestBase = 16;
constexpr int kLargestBase = 1 << 22;
constexpr int kLongFrameTracker = 1;
// A window with no sample of at least this magnitude counts as silent.
constexpr float kSilence = 1e-24f;
constexpr double kFirOnsetFloor = 0.01;
constexpr double kIirOnsetFloor = 0.1;
constexpr double kQuietLowBand = 0.02;
// Voicing given to every mark when there is no tracker, unless closeSegment finds the IIR peak
// quiet.
constexpr float kVoiced = 12.0f;
constexpr float kFirCoefficient = -0.5f;
constexpr float kIirCoefficient = -0.9f;
// Search range as a fraction of the tracked period: 1/16 when voiced, 1/8 otherwise.
constexpr float kVoicedSearchScale = 0.0625f;
constexpr float kUnvoicedSearchScale = 0.125f;

float peakMagnitude(const float* samples, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Drops frames from the front and shifts the rest down; frames must not exceed *fill.
void removeFront(float* buffer, int* fill, int frames)
{
    *fill -= frames;
    std::memmove(buffer, buffer + frames, static_cast<std::size_t>(*fill) * sizeof(float));
}
} // namespace

bool CPSOLAAnalysis::settingsFor(float sampleRate, int windowMode, int trackerFlag, int bufferSize, Settings* out)
{
    const int band = rateBand(sampleRate);
    // Computed in 64 bits so that a large window mode fails the range check below instead of
    // wrapping round.
    const long long base =
        windowMode <= 0 ? 256LL * band : static_cast<long long>(windowMode) * windowRateBand(sampleRate);
    // Refuses window modes below the engine mode, bases outside 16 .. 2^22 samples and negative
    // buffer sizes.
    if (windowMode < kEngineWindowMode || base < kSmallestBase || base > kLargestBase || bufferSize < 0)
        return false;
    const int n = static_cast<int>(base);
    Settings settings{};
    settings.baseLength = n;
    settings.padBlock = 4096 * band;
    // For the engine mode with a band of 1: N = 256, search range 128, smallest period 64, advance
    // 128, and a default buffer of max(16384, 2048) = 16384.
    if (windowMode <= 0)
    {
        settings.searchRange = n >> 1;
        settings.minPeriod = windowMode < 0 ? n >> 2 : n;
        settings.advanceStep = windowMode < 0 ? n >> 1 : 512 * band;
    }
    else
    {
        // Positive modes below 512 search N/8, those below 1024 search N/16, and those from 1024
        // on search N/4.
        settings.searchRange = windowMode < 512 ? n >> 3 : (windowMode < 1024 ? n >> 4 : n >> 2);
        settings.minPeriod = (trackerFlag != kTrackerOff ? 16 : 64) * band;
        settings.advanceStep = 512 * band;
        // Only positive window modes can run the tracker; modes 0 and -1 never do.
        settings.trackerEnabled = trackerFlag != kTrackerOff;
    }
    // Smaller buffers could never hold the stretch that one mark needs.
    const int requested = bufferSize == kDefaultBufferSize ? 16384 * band : bufferSize;
    settings.bufferCapacity = std::max(requested, 8 * n);
    *out = settings;
    return true;
}

// The period estimate starts at the whole number padBlock / 2N; for the engine mode this is 4096 /
// 512 = 8 at any band.
CPSOLAAnalysis::CPSOLAAnalysis(CPitchMarksIf* marks, float sampleRate, int channels, const Settings& settings)
    : m_marks(marks),
      m_baseLength(settings.baseLength),
      m_bufferCapacity(settings.bufferCapacity),
      m_channels(channels),
      m_minPeriod(settings.minPeriod),
      m_sampleRate(sampleRate),
      m_initialSearchRange(settings.searchRange),
      m_advanceStep(settings.advanceStep),
      m_padBlock(settings.padBlock),
      m_trackerEnabled(settings.trackerEnabled),
      m_periodEstimate(static_cast<float>(settings.padBlock / (2 * settings.baseLength)))
{
    vnlfInit(-1);
    restoreWindow();
    // A candidate that lands too close before any segment has closed falls back to this spacing of
    // half a window.
    m_previousSegment = m_halfWindow;
}

CPSOLAAnalysis::~CPSOLAAnalysis()
{
    // Every stored correlator is deleted, including one whose init failed, since createKKF still
    // hands that object over.
    for (vnlSPAdapter::CKKF* correlator : m_correlators)
        delete correlator;
    destroyObject(&m_firFilter);
    destroyObject(&m_iirFilter);
    if (m_tracker != nullptr)
        destroyPitchTrack(&m_tracker);
}

VnlStatus CPSOLAAnalysis::initialise()
{
    if (m_trackerEnabled)
    {
        if (createPitchTrack(&m_tracker, static_cast<int>(m_sampleRate), 1, kLongFrameTracker) != kStatusOk)
            return kStatusOutOfMemory;
        if (!m_trackerBuffer.allocate(m_bufferCapacity, kBufferAlignment))
            return kStatusOutOfMemory;
    }
    // The scratch buffer receives each filtered segment in measureOnset.
    if (!m_mono.allocate(m_bufferCapacity, kBufferAlignment) || !m_scratch.allocate(4 * m_baseLength, kBufferAlignment))
        return kStatusOutOfMemory;

    // The tracker steers the window up to 2N; without it the window stays N.
    for (int i = 0; i < kCorrelatorCount; ++i)
    {
        // Without the tracker only the 2N correlator is made; the others stay null, and
        // selectCorrelator then never runs.
        if (!m_trackerEnabled && i != kFixedWindowCorrelator)
            continue;
        // Index i gets length (N << i) / 4, and a correlator of length L compares stretches of up
        // to L/2, so the 2N one takes the fixed window of N.
        if (vnlSPAdapter::createKKF(&m_correlators[i], (m_baseLength << i) >> 2) != kStatusOk)
            return kStatusOutOfMemory;
    }
    m_correlator = m_correlators[kFixedWindowCorrelator];

    if (createSimpleFIRFilter(&m_firFilter, kFirCoefficient) != kStatusOk ||
        createSimpleIIRFilter(&m_iirFilter, kIirCoefficient) != kStatusOk)
        return kStatusOutOfMemory;
    // Only a complete analysis leaves its first mark on the caller's list.
    if (m_marks->getCount() == 0)
        addFirstMark();
    return kStatusOk;
}

void CPSOLAAnalysis::addFirstMark()
{
    m_marks->addMarkNoPeriod(0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void CPSOLAAnalysis::restoreWindow()
{
    m_windowLength = m_baseLength;
    m_halfWindow = m_baseLength >> 1;
    m_quarterWindow = m_baseLength >> 2;
    m_searchRange = m_initialSearchRange;
}

// Clears the window, the fractions, the peaks and the onset history, trims the list and re-adds
// the first mark, so the analysis starts over at position 0.
int CPSOLAAnalysis::reset()
{
    restoreWindow();
    m_previousSegment = m_halfWindow;
    m_lastMarkPosition = 0;
    m_candidatePosition = 0;
    m_fill = 0;
    m_trackerFill = 0;
    m_trackerPosition = 0;
    m_lag = 0;
    m_markFraction = 0.0;
    m_lagFraction = 0.0;
    m_previousLag = 0;
    m_segment = 0;
    m_lowPeak = 0.0f;
    m_previousPeak = 0.0f;
    m_previousLowPeak = 0.0f;
    m_onsetFlag = false;
    m_previousOnsetFlag = false;
    m_periodEstimate = static_cast<float>(m_padBlock / (2 * m_baseLength));
    m_marks->keepLast(0);
    addFirstMark();
    if (m_tracker != nullptr)
        m_tracker->reset();
    return 0;
}

int CPSOLAAnalysis::analyse(const float* const* input, int frames)
{
    // More frames than fit are taken in parts, each part draining the buffer.
    int offset = 0;
    const int total = std::max(frames, 0);
    for (;;)
    {
        // With 1000 free frames and 3000 given, 1000 are mixed, placeMarks drains the buffer, and
        // the next pass takes up to the new free space.
        const int part = std::min(total - offset, getFreeSpace());
        mix(input, offset, part);
        offset += part;
        placeMarks();
        // When a pass frees no space, the frames still left are not mixed.
        if (offset == total || getFreeSpace() == 0)
            return 0;
    }
}

void CPSOLAAnalysis::mix(const float* const* input, int offset, int frames)
{
    // A null input or a non-positive count mixes nothing; flush relies on this to run placeMarks
    // alone.
    if (input == nullptr || frames <= 0)
        return;
    float* const dst = m_mono + m_fill;
    // A null channel pointer counts as silence: channel 0 is zeroed, and other null channels are
    // skipped.
    if (input[0] != nullptr)
        std::memcpy(dst, input[0] + offset, static_cast<std::size_t>(frames) * sizeof(float));
    else
        std::memset(dst, 0, static_cast<std::size_t>(frames) * sizeof(float));
    for (int channel = 1; channel < m_channels; ++channel)
        if (input[channel] != nullptr)
            vnlfFunctionTable.vnlfAdd(dst, input[channel] + offset, frames);
    // The tracker gets its own copy because it consumes its buffer by its own hop, apart from the
    // segments dropped from m_mono.
    if (m_trackerBuffer != nullptr)
    {
        std::memcpy(m_trackerBuffer + m_trackerFill, dst, static_cast<std::size_t>(frames) * sizeof(float));
        m_trackerFill += frames;
    }
    m_fill += frames;
}

void CPSOLAAnalysis::placeMarks()
{
    // Marks are placed only while at least 2N samples are buffered; flush pads with silence to get
    // there.
    while (m_fill >= 2 * m_baseLength)
    {
        if (m_tracker == nullptr)
            m_voicing = kVoiced;
        else if (!followTracker())
            return;
        // Both correlated stretches must be buffered.
        if (m_halfWindow + m_windowLength > m_fill)
            return;
        // Index 0 of m_mono is the last mark and the second stretch starts at halfWindow, so a lag
        // of halfWindow - P puts the candidate one period P after the last mark.
        m_candidatePosition = m_lastMarkPosition + m_halfWindow;
        if (m_tracker != nullptr)
            selectCorrelator();
        const bool silent = windowIsSilent();
        // Silence gets lag 0 and no peak fraction, so its candidates fall half a window apart.
        m_lag = silent ? 0 : correlate();
        // The next search is centred on this correlation lag; refineLag changes only m_lag, so the
        // reported period keeps the unrefined lag.
        m_previousLag = m_lag;
        if (m_tracker != nullptr && m_voicing != 0.0f)
            refineLag();
        placeCandidate(silent ? 0.0 : m_correlator->peakOffset(m_lag));
        m_segment = m_candidatePosition - m_lastMarkPosition;
        // Either the segment is empty, or the candidate lies within a quarter of the smallest
        // period of the list's last mark, which a skipped segment leaves behind
        // m_lastMarkPosition.
        if (tooCloseToLastMark())
        {
            m_markFraction = 0.0;
            m_lagFraction = 0.0;
            if (m_tracker != nullptr && m_segment >= 1)
            {
                skipSegment();
                continue;
            }
            keepPreviousSpacing();
        }
        // A segment longer than the buffered signal waits for more input.
        if (m_segment > m_fill)
            return;
        closeSegment();
    }
}

// Runs the tracker until it is ahead of the next window, steering the window
// by each period it reports. False when it needs more input first.
bool CPSOLAAnalysis::followTracker()
{
    int hop = m_tracker->getHop();
    // Each pass feeds one hop, until the tracker is past the last mark plus the larger of N and
    // the window.
    while (m_lastMarkPosition + std::max(m_baseLength, m_windowLength) >= m_trackerPosition)
    {
        // The tracker is fed a hop only when more than N + hop samples are buffered.
        if (hop < 1 || m_trackerFill <= m_baseLength + hop)
            return false;
        m_tracker->process(m_trackerBuffer, hop, &m_trackerResult);
        const float f0 = m_trackerResult.f0;
        // The period is in samples and capped at 2N, or -1 when no pitch is found; at 48000 Hz, f0
        // = 200 gives 240.
        m_periodEstimate = f0 > 0.0f ? std::min(m_sampleRate / f0, static_cast<float>(2 * m_baseLength)) : -1.0f;
        removeFront(m_trackerBuffer, &m_trackerFill, hop);
        m_trackerPosition += hop;
        hop = m_tracker->getHop();
        if (std::floor(m_periodEstimate + 0.5f) > 0.0f)
            steerWindow(m_trackerResult.voicing != 0.0f ? kVoicedSearchScale : kUnvoicedSearchScale);
    }
    const int period = static_cast<int>(m_periodEstimate);
    // A short period steers the window again with the voiced scale, even when no hop was processed
    // in this call.
    if (period > 0 && period < 2 * m_minPeriod)
        steerWindow(kVoicedSearchScale);
    // Voicing comes from the most recent tracker result, which may date from an earlier call.
    m_voicing = m_trackerResult.voicing;
    return true;
}

// Periods are rarely whole samples: the fraction of the correlation peak is
// carried from mark to mark, so that the marks' mean distance is the period
// and not the whole number of samples nearest to it.
void CPSOLAAnalysis::placeCandidate(double lagFraction)
{
    // Example: last mark 1000, halfWindow 128, lag 28, fraction 0.3 and 0.2 carried: exact = 1128
    // - 28 - 0.3 + 0.2 = 1099.9, so the mark goes to 1100 and -0.1 is carried.
    const double exact = static_cast<double>(m_candidatePosition - m_lag) - lagFraction + m_markFraction;
    m_candidatePosition = static_cast<int>(std::floor(exact + 0.5));
    // A zero fraction, from silence or a peak at the edge, drops whatever was carried.
    m_markFraction = lagFraction == 0.0 ? 0.0 : exact - m_candidatePosition;
    m_lagFraction = lagFraction;
}

void CPSOLAAnalysis::steerWindow(float searchScale)
{
    const int period = static_cast<int>(m_periodEstimate);
    // Example: N = 1024, smallest period 16, period 200: window 400, half 200, quarter 100, and a
    // voiced range of max(4, 12) = 12, capped at 100.
    m_windowLength = std::min(std::max(2 * period, 2 * m_minPeriod), 2 * m_baseLength);
    m_halfWindow = m_windowLength >> 1;
    m_quarterWindow = m_windowLength >> 2;
    const int range = static_cast<int>(m_periodEstimate * searchScale);
    m_searchRange = std::min(m_quarterWindow, std::max(m_minPeriod >> 2, range));
    // This is the lag expected for the period, so the next search is centred on a mark one period
    // on.
    m_previousLag = m_halfWindow - std::min(period, m_halfWindow);
}

void CPSOLAAnalysis::selectCorrelator()
{
    for (vnlSPAdapter::CKKF* correlator : m_correlators)
    {
        // Correlators are stored by rising length, so this takes the shortest whose half holds the
        // window; with the tracker the 4N one always fits, since the window never exceeds 2N.
        if ((correlator->length() >> 1) >= m_windowLength)
        {
            m_correlator = correlator;
            return;
        }
    }
}

// The peak stays below the threshold unless a sample reaches it (a NaN never
// does): the scan ends there, which in sound is at once.
bool CPSOLAAnalysis::windowIsSilent() const
{
    for (int i = 0; i < m_windowLength; ++i)
        if (std::fabs(m_mono[i]) >= kSilence)
            return false;
    return true;
}

int CPSOLAAnalysis::correlate()
{
    // Output lag L holds the sum of m_mono[b + L] * m_mono[b + halfWindow]; at lag halfWindow the
    // second stretch would meet itself, so the search stays below it.
    m_correlator->compute(m_mono, m_mono + m_halfWindow, m_windowLength, m_windowLength);
    return m_correlator->pickLag(m_halfWindow - 1, m_previousLag, m_searchRange);
}

// Moves a voiced mark onto the strongest sample near it: by the offset when
// the peak is close, two samples towards it otherwise.
void CPSOLAAnalysis::refineLag()
{
    // Equal to halfWindow - lag, the period the correlation found; periods of up to four smallest
    // periods are not refined.
    const int span = m_candidatePosition - m_lag - m_lastMarkPosition;
    if (span <= 4 * m_minPeriod)
        return;
    const int centre = std::max(1, m_halfWindow - m_lag);
    // The candidate's own square counts 25% more, so another sample must be clearly stronger to
    // win.
    float best = 1.25f * m_mono[centre] * m_mono[centre];
    int bestIndex = centre;
    for (int offset = -(span / 2); offset < span / 2; ++offset)
    {
        // Indices stay within 1 .. fill-1 of the buffer.
        const int index = std::min(std::max(1, centre + offset), m_fill - 1);
        const float square = m_mono[index] * m_mono[index];
        if (square > best)
        {
            best = square;
            bestIndex = index;
        }
    }
    const int offset = bestIndex - centre;
    // Example: a strongest sample 3 after the candidate gives lag - 3 and moves the mark 3 later;
    // one 10 before it gives lag + 2 and moves the mark 2 earlier.
    const int refined = offset < -4 ? m_lag + 2 : (offset > 4 ? m_lag - 2 : m_lag - offset);
    if (refined > -m_halfWindow && refined < m_halfWindow)
        m_lag = refined;
}

bool CPSOLAAnalysis::tooCloseToLastMark() const
{
    return m_segment < 1 || m_candidatePosition - m_marks->getLastPosition() < (m_minPeriod >> 2);
}

void CPSOLAAnalysis::keepPreviousSpacing()
{
    m_segment = m_previousSegment;
    m_candidatePosition = m_lastMarkPosition + m_previousSegment;
    // Below a base of 1024 the window and the search keep their steered values.
    if (m_baseLength < 1024)
        return;
    restoreWindow();
    // With the window restored, the search is centred on the lag that repeats the previous
    // spacing.
    m_previousLag = m_halfWindow - m_segment;
}

// With the tracker a segment too short for a mark is passed over unmarked.
void CPSOLAAnalysis::skipSegment()
{
    // The position moves on without a mark being added to the list.
    m_lastMarkPosition = m_candidatePosition;
    dropFront(m_segment);
    m_previousSegment = m_segment;
}

void CPSOLAAnalysis::closeSegment()
{
    // Onset and energy read the segment at the front of m_mono, so both must come before
    // dropFront.
    const double onset = measureOnset();
    // Without the tracker, a quiet IIR peak over the segment marks it unvoiced.
    if (m_tracker == nullptr && m_lowPeak < kQuietLowBand)
        m_voicing = 0.0f;
    const float energy = segmentEnergy();
    dropFront(m_segment);
    m_lastMarkPosition = m_candidatePosition;
    // The last value is the period the correlation found, halfWindow - lag - fraction, taken from
    // the lag before refinement.
    m_marks->addMark(m_candidatePosition, m_voicing, energy, static_cast<float>(onset), m_trackerResult.spread,
                     static_cast<float>(m_halfWindow - m_previousLag - m_lagFraction));
    m_previousSegment = m_segment;
    m_previousOnsetFlag = m_onsetFlag;
    // Through riseMeasure, an onset blocks onset measures on the next two marks.
    m_onsetFlag = onset > kOnsetMarkThreshold;
}

double CPSOLAAnalysis::measureOnset()
{
    // Each filter's peak is compared with that same filter's peak over the previous segment.
    m_firFilter->process(m_mono, m_scratch, m_segment);
    const float peak = peakMagnitude(m_scratch, m_segment);
    const double fromFir = riseMeasure(peak, m_previousPeak, kFirOnsetFloor);
    m_previousPeak = peak;

    m_iirFilter->process(m_mono, m_scratch, m_segment);
    m_lowPeak = peakMagnitude(m_scratch, m_segment);
    const double fromIir = riseMeasure(m_lowPeak, m_previousLowPeak, kIirOnsetFloor);
    m_previousLowPeak = m_lowPeak;
    return std::max(fromFir, fromIir);
}

// A tanh of the level rise weighted by the rise ratio; none right after a transient.
double CPSOLAAnalysis::riseMeasure(float peak, float previousPeak, double threshold) const
{
    // Zero unless the peak rises and clears the floor and neither of the last two marks was an
    // onset.
    if (!(peak > previousPeak && peak > threshold) || m_onsetFlag || m_previousOnsetFlag)
        return 0.0;
    const double now = peak;
    const double before = previousPeak;
    // Example: 0.1 rising to 0.3 gives 3 x 0.2 / 0.4 = 1.5 and tanh 0.905; the tiny terms keep a
    // rise from exactly zero finite and close to 1.
    return std::tanh(((now + 1e-31) / (before + 1e-31) * (now - before) + 1e-31) / (before + now + 1e-31));
}

float CPSOLAAnalysis::segmentEnergy() const
{
    float sum = 0.0f;
    for (int i = 0; i < m_segment; ++i)
        sum += m_mono[i] * m_mono[i];
    return sum / static_cast<float>(m_segment);
}

void CPSOLAAnalysis::dropFront(int frames)
{
    // Shifting keeps index 0 of m_mono at the new last mark.
    removeFront(m_mono, &m_fill, frames);
}

int CPSOLAAnalysis::advance()
{
    // Only the position and the list change; nothing is analysed and the buffers are left as they
    // are.
    m_lastMarkPosition += m_advanceStep;
    m_marks->addMarkNoPeriod(m_lastMarkPosition, 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}

// Zeros up to target frames in the mono buffer, and as many in the tracker's.
void CPSOLAAnalysis::padWithSilence(int target)
{
    const int added = target - m_fill;
    if (added <= 0)
        return;
    std::memset(m_mono + m_fill, 0, static_cast<std::size_t>(added) * sizeof(float));
    m_fill = target;
    if (m_trackerBuffer == nullptr)
        return;
    // The tracker buffer takes as many zeros as still fit, which may be fewer than were added to
    // m_mono.
    const int trackerAdded = std::min(added, m_bufferCapacity - m_trackerFill);
    std::memset(m_trackerBuffer + m_trackerFill, 0, static_cast<std::size_t>(trackerAdded) * sizeof(float));
    m_trackerFill += trackerAdded;
}

int CPSOLAAnalysis::flush()
{
    // This is the stream position where the buffered signal ends: a last mark at 5000 with 300
    // samples buffered gives 5300.
    const int end = m_lastMarkPosition + m_fill;
    while (m_marks->getLastPosition() < end)
    {
        // Padding reaches the stretch one mark needs even where the pad block
        // is shorter; a pass that places nothing ends the loop.
        const int needed = std::max(2 * m_baseLength, m_halfWindow + m_windowLength);
        const int before = m_lastMarkPosition;
        // The padding is never beyond the buffer capacity, and is at least one pad block and at
        // least what one mark needs.
        padWithSilence(std::min(m_bufferCapacity, std::max(m_padBlock, needed)));
        analyse(nullptr, 0);
        if (m_lastMarkPosition == before)
            break;
    }
    // Marks that the silence placed at or past the end are removed, and a last mark lands exactly
    // at the end.
    while (m_marks->getCount() > 0 && m_marks->getLastPosition() >= end)
        m_marks->removeLast();
    m_marks->addMark(end, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}
