#include "engine/psola_synthesis/CPSOLASynthesis.h"

#include "engine/EngineLimits.h"
#include "engine/PositiveZeros.h"
#include "engine/marks/CPitchMarksIf.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr int kPointerAlignment = 8;
// Guards on both sides of every channel buffer: a grain at the start of a
// stream reads and writes up to a grain and a sinc wing before index 0, an
// interpolated transient reads up to two grains past its mark, and the grains
// of one call write up to four grains past the requested output.
constexpr int kInputFrontGuard = kMaxGrain + 1024;
constexpr int kInputBackGuard = 2 * kMaxGrain + 1024;
constexpr int kOutputFrontGuard = kMaxGrain + 1024;
constexpr int kOutputBackGuard = 4 * kMaxGrain + 1024;
// Input kept before the oldest sample a grain may still read.
constexpr int kInputMargin = 4096;
constexpr int kDefaultCapacity = 131072;

void copyFloats(float* dst, const float* src, int count)
{
    if (count > 0)
        std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(float));
}

void zeroFloats(float* dst, int count)
{
    if (count > 0)
        std::memset(dst, 0, static_cast<std::size_t>(count) * sizeof(float));
}
} // namespace

CPSOLASynthesis::CPSOLASynthesis(CPitchMarksIf* marks, int requestedFrames, int channels, int maxFrames)
    : m_marks(marks),
      m_input(kInputFrontGuard, kInputBackGuard),
      m_output(kOutputFrontGuard, kOutputBackGuard),
      m_selection(*marks, m_settings),
      m_cutRules(*marks, m_settings, m_selection, m_input, m_quiet, m_held),
      m_renderer(m_settings, m_input, m_output, m_quiet),
      m_channels(channels),
      m_outputCapacity(maxFrames == 0 ? kDefaultCapacity : maxFrames),
      m_requestedFrames(std::clamp(requestedFrames, 0, m_outputCapacity))
{
    m_settings.choosePolicy();
}

VnlStatus CPSOLASynthesis::initialise()
{
    if (!m_renderer.initialise(m_channels) || !m_input.allocate(m_channels, m_outputCapacity) || !m_output.allocate(m_channels, m_outputCapacity) ||
        !m_quiet.allocate(m_channels, kPointerAlignment))
        return kStatusOutOfMemory;
    std::fill_n(m_quiet.data(), m_channels, true);
    return kStatusOk;
}

int CPSOLASynthesis::startAt(int position)
{
    const int index = m_marks->findNearest(0, position);
    m_cursor.cutPosition = 0;
    if (position >= 0 && index >= 0)
        m_cursor.readPosition = m_marks->getPosition(index);
    else
        m_cursor.readPosition = position;
    // The caller feeds the input from one fade-in before the read position.
    m_held.end = position >= 0 ? static_cast<int>(m_cursor.readPosition - m_cursor.grainLength) : 0;
    m_held.fill = 0;
    m_cursor.lastTransientPosition = 0;
    m_currentMarkIndex = std::max(index, 0);
    m_cursor.previousMark = 0;
    m_cursor.inTransient = false;
    m_cursor.repeatCount = 1;
    return static_cast<int>(m_cursor.readPosition);
}

int CPSOLASynthesis::reset()
{
    // Nothing of the last stream stays behind for grains that read past the fill.
    m_input.clear();
    m_output.clear();
    std::fill_n(m_quiet.data(), m_channels, true);
    m_cursor = GrainCursor{};
    m_held = HeldInput{};
    m_currentMarkIndex = 0;
    setStretchFactor(1.0f);
    setPitchFactor(1.0f);
    return 0;
}

int CPSOLASynthesis::shiftMarkIndices(int delta)
{
    // The list lost its front records: an index before the new front is the new front.
    const auto shifted = [delta](int index) {
        return static_cast<int>(
            std::clamp(static_cast<long long>(index) + delta, 0LL, static_cast<long long>(INT_MAX)));
    };
    m_currentMarkIndex = shifted(m_currentMarkIndex);
    m_cursor.previousMark = shifted(m_cursor.previousMark);
    return 0;
}

int CPSOLASynthesis::process(const float* const* input, int frames, float* const* output)
{
    if (!appendInput(input, frames))
        return -1;
    if (m_held.fill <= 0)
    {
        if (m_cursor.outputPosition < m_requestedFrames)
            return 0;
    }
    else
    {
        if (placeGrains() < 0)
            return -1;
        trimInput();
    }
    deliver(output);
    updateQuiet();
    return 0;
}

int CPSOLASynthesis::placeGrains()
{
    while (m_cursor.outputPosition < loopEnd(m_cursor))
    {
        const Grain grain = plan(m_cursor, false);
        if (grain.index < 0)
        {
            // The search moved the selection error even where its mark cannot be cut.
            m_cursor.selectionError = grain.selectionError;
            return -1;
        }
        m_currentMarkIndex = grain.index;
        m_renderer.render(m_cursor, grain);
        advance(m_cursor, grain);
    }
    return 0;
}

// The estimate decides and advances the loop's grains on a copy of its cursor,
// and counts the input they read and their cut rules look at.
int CPSOLASynthesis::getInputFramesNeeded() const
{
    if (m_marks->getCount() == 0)
        return -1;
    GrainCursor cursor = m_cursor;
    int reach = m_held.fill;
    while (cursor.outputPosition < loopEnd(cursor))
    {
        const Grain grain = plan(cursor, true);
        if (grain.index < 0)
            return -1;
        reach = std::max({reach, grain.consulted, m_renderer.inputReach(cursor, grain)});
        advance(cursor, grain);
    }
    return reach - m_held.fill;
}

Grain CPSOLASynthesis::plan(const GrainCursor& c, bool projecting) const
{
    Grain grain;
    grain.selectionError = c.selectionError;
    grain.periodCarry = c.periodCarry;
    const int index = m_selection.select(c, &grain.selectionError);
    if (index < 0)
        return grain;
    const int m = m_held.index(m_marks->getPosition(index));
    // A mark outside the held input cannot be cut.
    if (m < 0 || (m > m_held.fill && !projecting))
        return grain;
    grain.index = index;
    grain.consulted = m;
    grain.period = m_selection.tailLength(index, c.grainLength, &grain.periodCarry);
    grain.cut = m_settings.policy.cut == CutRule::CopyThrough ? unstretchedCut(c, m, projecting) : m;
    if (m_settings.policy.anchors())
    {
        const CCutRules::Cut cut = m_cutRules.choose(c, index, grain.cut, grain.period);
        grain.cut = cut.at;
        grain.fraction = cut.fraction;
        grain.continuedOffset = cut.continuedOffset;
        grain.period = cut.period;
        grain.consulted = std::max(grain.consulted, cut.consulted);
    }
    grain.position = m_held.position(grain.cut);
    grain.transientLength = std::max(0, m_selection.transientLength(c, index));
    if (grain.transient())
        grain.span = m_selection.transientSpan(c, grain.position);
    return grain;
}

// Unstretched plain grains cut at the read position follow each other without
// a gap, as the signal itself does. Cut at the marks they would keep whatever
// distance from the read position an earlier stretch left them at, and put
// the band that much out of time for as long as the stretch stays 1.
int CPSOLASynthesis::unstretchedCut(const GrainCursor& c, int markInput, bool projecting) const
{
    const int read = m_held.index(readTarget(std::floor(c.readPosition + 0.5)));
    return read >= 0 && (read <= m_held.fill || projecting) ? read : markInput;
}

void CPSOLASynthesis::advance(GrainCursor& c, const Grain& g) const
{
    m_renderer.advanceOutput(c, g);
    if (g.transient())
        c.lastTransientPosition = g.position;
    c.inTransient = g.transient();
    c.cutPosition = g.position;
    c.continuedOffset = g.continuedOffset;
    c.cutFraction = g.fraction;
    // Beyond the longest grain the count no longer matters; held, it would overflow.
    c.repeatCount = g.index == c.previousMark ? std::min(c.repeatCount, kMaxGrain) + 1 : 1;
    c.previousMark = g.index;
    c.selectionError = g.selectionError;
    c.periodCarry = g.periodCarry;
    const float x = static_cast<float>(g.transient() ? g.transientLength : g.period) * m_settings.inversePitch;
    c.grainLength = std::max(0, static_cast<int>(std::floor(x + 0.5f)));
    c.readPosition += x * m_settings.readIncrement;
}

// Transient grains reach back over the repeated fade-ins before them.
int CPSOLASynthesis::loopEnd(const GrainCursor& c) const
{
    return m_requestedFrames +
           (m_settings.policy.transientGrains ? m_selection.reach(c.grainLength, c.repeatCount) : 0);
}

// Checked at the end of every call for channels that are not quiet: with
// signal the check stops at the first samples. Beyond the output end the
// buffer may still hold moved-out samples that the skipped grains would have
// overwritten: they are cleared once.
void CPSOLASynthesis::updateQuiet()
{
    const int end = std::max(m_cursor.outputEnd, 0);
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c] || !isPositiveZero(m_input[c], m_held.fill + kInputBackGuard) ||
            !isPositiveZero(m_output[c], end) || !isPositiveZero(m_output[c] - kOutputFrontGuard, kOutputFrontGuard))
            continue;
        zeroFloats(m_output[c] + end, m_outputCapacity + kOutputBackGuard - end);
        m_quiet[c] = true;
    }
}

bool CPSOLASynthesis::appendInput(const float* const* input, int frames)
{
    if (input == nullptr || frames <= 0)
        return true;
    if (m_input.capacity() - m_input.start() - m_held.fill < frames)
        compactInput();
    if (m_input.capacity() - m_held.fill < frames && !m_input.grow(static_cast<long long>(m_held.fill) + frames))
        return false;
    for (int c = 0; c < m_channels; ++c)
    {
        // Past the fill a quiet channel already holds the +0.0 it would copy.
        if (m_quiet[c] && isPositiveZero(input[c], frames))
            continue;
        copyFloats(m_input[c] + m_held.fill, input[c], frames);
        m_quiet[c] = false;
    }
    m_held.fill += frames;
    m_held.end += frames;
    return true;
}

// Ahead of index 0 and past the fill the buffers hold +0.0 again afterwards.
void CPSOLASynthesis::compactInput()
{
    const int start = m_input.start();
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c])
            continue;
        float* first = m_input.block(c) + m_input.front();
        copyFloats(first, first + start, m_held.fill);
        zeroFloats(first + m_held.fill, start);
    }
    m_input.rewindViews();
}

void CPSOLASynthesis::trimInput()
{
    const int m = m_held.index(m_cursor.cutPosition);
    const float inputReach = static_cast<float>(m_selection.reach(m_cursor.grainLength, m_cursor.repeatCount)) *
                             std::max(1.0f, m_settings.pitchFactor);
    const int kept = std::min(kMaxGrain, static_cast<int>(inputReach)) + kInputMargin;
    const int drop = std::min(m - kept, m_held.fill);
    if (drop <= 0)
        return;
    // Beyond both ends the buffers stay silent for grains that read past them.
    for (int c = 0; c < m_channels; ++c)
        if (!m_quiet[c])
            zeroFloats(m_input[c], drop);
    m_input.moveViews(drop);
    m_held.fill -= drop;
}

void CPSOLASynthesis::deliver(float* const* output)
{
    const int frames = m_requestedFrames;
    m_cursor.outputEnd -= frames;
    m_cursor.outputPosition -= frames;
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c])
        {
            if (output != nullptr)
                zeroFloats(output[c], frames);
            continue;
        }
        if (output != nullptr)
            copyFloats(output[c], m_output[c], frames);
        copyFloats(m_output[c], m_output[c] + frames, m_cursor.outputEnd);
    }
}

int CPSOLASynthesis::requestOutput(int frames)
{
    setOutputFrames(frames);
    return getInputFramesNeeded();
}

int CPSOLASynthesis::setPitchFactor(float pitchFactor)
{
    if (!(pitchFactor >= kMinGrainPitch && pitchFactor <= kMaxGrainPitch))
        return -1;
    m_settings.pitchFactor = pitchFactor;
    m_settings.inversePitch = 1.0f / pitchFactor;
    m_settings.choosePolicy();
    return m_renderer.setPitch(pitchFactor);
}

int CPSOLASynthesis::setIntegerPlacement(int on)
{
    m_settings.interpolate = on == 0;
    m_settings.choosePolicy();
    return m_settings.interpolate ? 1 : 0;
}

void CPSOLASynthesis::setStretchFactor(float stretchFactor)
{
    if (!(stretchFactor > 0.0f) || !std::isfinite(stretchFactor))
        return;
    m_settings.stretchFactor = stretchFactor;
    m_settings.readIncrement = 1.0f / stretchFactor;
    m_settings.choosePolicy();
}

void CPSOLASynthesis::setTransientHandling(int on)
{
    m_settings.transientHandling = on != 0;
    m_settings.choosePolicy();
}

void CPSOLASynthesis::setTransientSkip(int samples)
{
    m_settings.transientSkip = std::clamp(samples, 0, kMaxGrain);
}

void CPSOLASynthesis::setOnsets(const COnsetDetector* detector, int lead)
{
    m_cutRules.setOnsets(detector, lead);
}

void CPSOLASynthesis::setOnsetThreshold(float threshold)
{
    m_settings.onsetThreshold = threshold;
}

float CPSOLASynthesis::getCurrentPeriod() const
{
    // The search starts one mark before the current one, at the first mark at the latest.
    const int index = m_marks->findNearest(std::max(0, m_currentMarkIndex - 1), readTarget(m_cursor.readPosition));
    if (m_marks->getVoicing(index) > 0.0f)
        return static_cast<float>(m_marks->getPeriod(index));
    return -1.0f;
}

float CPSOLASynthesis::getCurrentEnergy() const
{
    return m_marks->getEnergy(m_currentMarkIndex);
}

float CPSOLASynthesis::getCurrentTrackerValue() const
{
    return std::fabs(m_marks->getTrackerValue(m_currentMarkIndex));
}

void CPSOLASynthesis::setHold(int on)
{
    m_settings.readIncrement = on != 0 ? 0.0f : 1.0f / m_settings.stretchFactor;
}

void CPSOLASynthesis::setReadPosition(double x)
{
    if (std::isfinite(x))
        m_cursor.readPosition = x + static_cast<double>(m_cursor.outputEnd) * m_settings.readIncrement;
}

void CPSOLASynthesis::setOutputFrames(int frames)
{
    m_requestedFrames = std::clamp(frames, 0, m_outputCapacity);
}

} // namespace PSOLASynthForLumoraPro

VnlStatus createPSOLASynthesis(PSOLASynthForLumoraPro::CPSOLASynthesisIf** out, CPitchMarksIf* marks,
                               int requestedFrames, int channels, int maxFrames)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (marks == nullptr || channels < 1 || requestedFrames < 0 || maxFrames < 0)
        return kStatusInvalidArgument;
    vnlfInit(-1);
    auto* synthesis = new PSOLASynthForLumoraPro::CPSOLASynthesis(marks, requestedFrames, channels, maxFrames);
    if (synthesis == nullptr)
        return kStatusOutOfMemory;
    if (synthesis->initialise() != kStatusOk)
    {
        delete synthesis;
        return kStatusOutOfMemory;
    }
    *out = synthesis;
    return kStatusOk;
}
