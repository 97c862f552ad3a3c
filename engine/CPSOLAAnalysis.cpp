/*
 * Finds pitch marks in a stream of audio and appends them to a mark list owned by the caller. The
 * input channels are combined into one mono buffer; while enough samples are buffered, each step
 * correlates two stretches half a window apart, turns the picked lag into the next mark position,
 * measures onset and energy over the segment up to that mark, drops the segment from the buffer's
 * front and records the mark. Mark positions count samples since the last reset, and after each
 * mark the buffer starts at that mark's position. settingsFor sizes an analysis before
 * construction, and initialise must succeed before analyse is called. flush pads with silence to
 * place the remaining marks, then closes the list with a mark at the end of the input.
 */
#include "engine/CPSOLAAnalysis.h"

#include "engine/CKKF.h"
#include "engine/CPitchMarksIf.h"
#include "engine/CSimpleFIRFilter.h"
#include "engine/CSimpleIIRFilter.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kBufferAlignment = 32;
constexpr int kSmallestBase = 16;
constexpr int kLargestBase = 1 << 22;
// A window whose peak is below this counts as silent and gets lag 0.
constexpr float kSilence = 1e-24f;
// Floors a filtered peak must exceed before a rise counts, one for the FIR output and one for the
// IIR output.
constexpr double kFirOnsetFloor = 0.01;
constexpr double kIirOnsetFloor = 0.1;
// An onset above this flags a transient, which zeroes the rise measures of the next two segments.
constexpr double kTransient = 0.7;
// A segment whose IIR peak stays below this is marked unvoiced.
constexpr double kQuietLowBand = 0.02;
constexpr float kVoiced = 12.0f;
constexpr float kFirCoefficient = -0.5f;
constexpr float kIirCoefficient = -0.9f;

// Multiplier that scales lengths with the sample rate: 44.1 kHz gives 2 and 96 kHz gives 4.
int rateBand(float sampleRate)
{
    if (sampleRate < 32000.0f)
        return 1;
    if (sampleRate < 64000.0f)
        return 2;
    if (sampleRate < 128000.0f)
        return 4;
    if (sampleRate < 256000.0f)
        return 8;
    return 16;
}

// Returns null when the byte count would overflow int or the allocation fails; any block it
// returns is zeroed.
float* allocateFloats(int count)
{
    if (count < 0 || count > INT_MAX / static_cast<int>(sizeof(float)))
        return nullptr;
    auto* block = static_cast<float*>(vnlfMemAlloc(count * static_cast<int>(sizeof(float)), kBufferAlignment));
    if (block != nullptr)
        std::memset(block, 0, static_cast<std::size_t>(count) * sizeof(float));
    return block;
}

float peakMagnitude(const float* samples, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
} // namespace

// Modes 0 and -1 take every length from the rate band; a positive mode sets the base length
// itself, scaled by half the band. At 48 kHz in mode 0, band 2 gives base 512, search range 256,
// minimum period 512, step 1024, pad block 8192 and buffer 32768.
bool CPSOLAAnalysis::settingsFor(float sampleRate, int windowMode, int bufferSize, Settings* out)
{
    const int band = rateBand(sampleRate);
    // Computed in long long so that mode × band cannot overflow before the range check; mode 1024
    // at 96 kHz gives 1024 × 2 = 2048.
    const long long base = windowMode <= 0 ? 256LL * band : static_cast<long long>(windowMode) * std::max(1, band / 2);
    if (windowMode < -1 || base < kSmallestBase || base > kLargestBase || bufferSize < 0)
        return false;
    const int n = static_cast<int>(base);
    Settings settings{};
    settings.baseLength = n;
    settings.padBlock = 4096 * band;
    if (windowMode <= 0)
    {
        settings.searchRange = n >> 1;
        settings.minPeriod = windowMode < 0 ? n >> 2 : n;
        settings.advanceStep = windowMode < 0 ? n >> 1 : 512 * band;
    }
    else
    {
        // A search range of an eighth of the base for modes below 512, a sixteenth from 512 to
        // 1023, and a quarter from 1024 up.
        settings.searchRange = windowMode < 512 ? n >> 3 : (windowMode < 1024 ? n >> 4 : n >> 2);
        settings.minPeriod = 64 * band;
        settings.advanceStep = 512 * band;
    }
    // Smaller buffers could never hold the stretch that one mark needs.
    const int requested = bufferSize == 0 ? 16384 * band : bufferSize;
    settings.bufferCapacity = std::max(requested, 8 * n);
    *out = settings;
    return true;
}

CPSOLAAnalysis::CPSOLAAnalysis(CPitchMarksIf* marks, int channels, const Settings& settings)
    : m_marks(marks),
      m_baseLength(settings.baseLength),
      m_bufferCapacity(settings.bufferCapacity),
      m_initialSearchRange(settings.searchRange),
      m_channels(channels),
      m_minPeriod(settings.minPeriod),
      m_advanceStep(settings.advanceStep),
      m_padBlock(settings.padBlock)
{
    vnlfInit(-1);
    restoreWindow();
    // keepPreviousSpacing falls back to half a window until a first mark has set a real spacing.
    m_previousSegment = m_halfWindow;
}

CPSOLAAnalysis::~CPSOLAAnalysis()
{
    delete m_correlator;
    destroyObject(&m_firFilter);
    destroyObject(&m_iirFilter);
    vnlfMemFree(m_mono);
    vnlfMemFree(m_scratch);
}

// Allocates the mono buffer, a scratch buffer of four base lengths for the filter outputs, a
// correlator for two base lengths and both onset filters; any failure is reported as out of
// memory.
VnlStatus CPSOLAAnalysis::initialise()
{
    m_mono = allocateFloats(m_bufferCapacity);
    m_scratch = allocateFloats(4 * m_baseLength);
    if (m_mono == nullptr || m_scratch == nullptr)
        return kStatusOutOfMemory;
    if (vnlSPAdapter::createKKF(&m_correlator, 2 * m_baseLength) != kStatusOk)
        return kStatusOutOfMemory;
    if (createSimpleFIRFilter(&m_firFilter, kFirCoefficient) != kStatusOk ||
        createSimpleIIRFilter(&m_iirFilter, kIirCoefficient) != kStatusOk)
        return kStatusOutOfMemory;
    // Only a complete analysis leaves its first mark on the caller's list.
    if (m_marks->getCount() == 0)
        m_marks->addMarkNoPeriod(0, 0.0f, 0.0f, 0.0f, 0.0f);
    return kStatusOk;
}

void CPSOLAAnalysis::restoreWindow()
{
    m_windowLength = m_baseLength;
    m_halfWindow = m_baseLength >> 1;
    m_searchRange = m_initialSearchRange;
}

// Clears all analysis state and leaves the list with a fresh mark at position 0; it always returns
// 0.
int CPSOLAAnalysis::reset()
{
    restoreWindow();
    m_previousSegment = m_halfWindow;
    m_lastMarkPosition = 0;
    m_candidatePosition = 0;
    m_fill = 0;
    m_lag = 0;
    m_previousLag = 0;
    m_segment = 0;
    m_lowPeak = 0.0f;
    m_previousPeak = 0.0f;
    m_previousLowPeak = 0.0f;
    m_onsetFlag = false;
    m_previousOnsetFlag = false;
    m_marks->keepLast(0);
    m_marks->addMarkNoPeriod(0, 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}

// Always returns 0. Null input with zero frames buffers nothing and only places marks from what is
// already held, which is how flush drives it.
int CPSOLAAnalysis::analyse(const float* const* input, int frames)
{
    // More frames than fit are taken in parts, each part draining the buffer.
    int offset = 0;
    const int total = std::max(frames, 0);
    for (;;)
    {
        const int part = std::min(total - offset, getFreeSpace());
        mix(input, offset, part);
        offset += part;
        placeMarks();
        if (offset == total || getFreeSpace() == 0)
            return 0;
    }
}

void CPSOLAAnalysis::mix(const float* const* input, int offset, int frames)
{
    if (input == nullptr || frames <= 0)
        return;
    float* const dst = m_mono + m_fill;
    // Channel 0 is copied in, or written as silence when it is null; the other non-null channels
    // then go through vnlfAdd onto the same frames.
    if (input[0] != nullptr)
        std::memcpy(dst, input[0] + offset, static_cast<std::size_t>(frames) * sizeof(float));
    else
        std::memset(dst, 0, static_cast<std::size_t>(frames) * sizeof(float));
    for (int channel = 1; channel < m_channels; ++channel)
        if (input[channel] != nullptr)
            vnlfFunctionTable.vnlfAdd(dst, input[channel] + offset, frames);
    m_fill += frames;
}

void CPSOLAAnalysis::placeMarks()
{
    while (m_fill >= 2 * m_baseLength)
    {
        m_voicing = kVoiced;
        // Both correlated stretches must be buffered.
        if (m_halfWindow + m_windowLength > m_fill)
            return;
        // For example, last mark 1000, half window 256 and lag 40 give a candidate at 1216 and a
        // segment of 216.
        m_candidatePosition = m_lastMarkPosition + m_halfWindow;
        m_lag = windowIsSilent() ? 0 : correlate();
        // The lag becomes the reference for the next search.
        m_previousLag = m_lag;
        m_candidatePosition -= m_lag;
        m_segment = m_candidatePosition - m_lastMarkPosition;
        if (tooCloseToLastMark())
            keepPreviousSpacing();
        // A segment longer than the buffered audio waits for more input.
        if (m_segment > m_fill)
            return;
        closeSegment();
    }
}

bool CPSOLAAnalysis::windowIsSilent() const
{
    return peakMagnitude(m_mono, m_windowLength) < kSilence;
}

int CPSOLAAnalysis::correlate()
{
    m_correlator->compute(m_mono, m_mono + m_halfWindow, m_windowLength, m_windowLength);
    return m_correlator->pickLag(m_halfWindow - 1, m_previousLag, m_searchRange);
}

// True for a segment under one sample, or a candidate closer than a quarter of the minimum period
// to the list's last mark.
bool CPSOLAAnalysis::tooCloseToLastMark() const
{
    return m_segment < 1 || m_candidatePosition - m_marks->getLastPosition() < (m_minPeriod >> 2);
}

// Base lengths under 1024 keep the window and lag as they are. Longer ones also restore the window
// and set the previous lag, so that the period reported in closeSegment equals the kept spacing.
void CPSOLAAnalysis::keepPreviousSpacing()
{
    m_segment = m_previousSegment;
    m_candidatePosition = m_lastMarkPosition + m_previousSegment;
    if (m_baseLength < 1024)
        return;
    restoreWindow();
    m_previousLag = m_halfWindow - m_segment;
}

void CPSOLAAnalysis::closeSegment()
{
    const double onset = measureOnset();
    if (m_lowPeak < kQuietLowBand)
        m_voicing = 0.0f;
    const float energy = segmentEnergy();
    // Dropping comes only after onset and energy are measured, since both read the segment at the
    // buffer's front.
    dropFront(m_segment);
    m_lastMarkPosition = m_candidatePosition;
    // The last argument, half the window less the lag, equals the segment length except when a
    // spacing kept for a base under 1024 differs from it.
    m_marks->addMark(m_candidatePosition, m_voicing, energy, static_cast<float>(onset), m_spread,
                     static_cast<float>(m_halfWindow - m_previousLag));
    m_previousSegment = m_segment;
    m_previousOnsetFlag = m_onsetFlag;
    m_onsetFlag = onset > kTransient;
}

// Runs the segment through each filter into scratch, compares each filter's peak with the previous
// segment's, and keeps the larger rise; the IIR peak stays in m_lowPeak for the voicing test.
double CPSOLAAnalysis::measureOnset()
{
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
    if (!(peak > previousPeak && peak > threshold) || m_onsetFlag || m_previousOnsetFlag)
        return 0.0;
    const double now = peak;
    const double before = previousPeak;
    // Peak 0.5 after 0.25: ratio 2 × rise 0.25 = 0.5, divided by 0.75, gives tanh(0.667) ≈ 0.58. A
    // rise from a previous peak of 0 makes the tiny terms dominate and gives about 1.
    return std::tanh(((now + 1e-31) / (before + 1e-31) * (now - before) + 1e-31) / (before + now + 1e-31));
}

float CPSOLAAnalysis::segmentEnergy() const
{
    float sum = 0.0f;
    for (int i = 0; i < m_segment; ++i)
        sum += m_mono[i] * m_mono[i];
    // m_segment is at least one here: a shorter segment is replaced by the previous spacing, and
    // that spacing starts at half a window.
    return sum / static_cast<float>(m_segment);
}

void CPSOLAAnalysis::dropFront(int frames)
{
    m_fill -= frames;
    // Shifts the rest to the front, so index 0 is again the newest mark's position.
    std::memmove(m_mono, m_mono + frames, static_cast<std::size_t>(m_fill) * sizeof(float));
}

// Moves the mark position by a fixed step and records a mark with no period data, without
// consuming any buffered audio; it always returns 0.
int CPSOLAAnalysis::advance()
{
    m_lastMarkPosition += m_advanceStep;
    m_marks->addMarkNoPeriod(m_lastMarkPosition, 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}

void CPSOLAAnalysis::padWithSilence(int target)
{
    if (m_fill >= target)
        return;
    std::memset(m_mono + m_fill, 0, static_cast<std::size_t>(target - m_fill) * sizeof(float));
    m_fill = target;
}

int CPSOLAAnalysis::flush()
{
    // The stream position just past the last buffered sample.
    const int end = m_lastMarkPosition + m_fill;
    while (m_marks->getLastPosition() < end)
    {
        // Padding reaches the stretch one mark needs even where the pad block
        // is shorter; a pass that places nothing ends the loop.
        const int needed = std::max(2 * m_baseLength, m_halfWindow + m_windowLength);
        const int before = m_lastMarkPosition;
        padWithSilence(std::min(m_bufferCapacity, std::max(m_padBlock, needed)));
        analyse(nullptr, 0);
        if (m_lastMarkPosition == before)
            break;
    }
    // Padding can place marks past the real input; those are removed so that the closing mark at
    // end is the last one.
    while (m_marks->getCount() > 0 && m_marks->getLastPosition() >= end)
        m_marks->removeLast();
    m_marks->addMark(end, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}
