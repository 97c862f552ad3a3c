#include "engine/psola_synthesis/CPSOLASynthesis.h"

#include "engine/EngineSizes.h"
#include "engine/PositiveZeros.h"
#include "engine/marks/CPitchMarksIf.h"
#include "engine/resample/CKaiserWindow.h"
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
constexpr double kPi = 3.14159265358979323846;

constexpr int kMaxGrain = EngineSizes::kMaxGrain;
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
// Marks on either side of a grain that its spacing averages over.
constexpr int kPeriodSpan = 2;
// A transient sits at the first sample at this share of its segment's peak
// level, after a rise from below the second share.
constexpr float kOnsetLevel = 0.5f;
constexpr float kRiseLevel = 0.125f;
// Share of the loudest level of a grain that a transient in it must reach.
constexpr float kDominance = 0.5f;
// Share of the marks' summed distance from the read position that moves the
// next search target: half settles a locked pattern without doubling the
// error of single grains.
constexpr double kSelectionFeedback = 0.5;
constexpr int kDefaultCapacity = 131072;
// A cut off its mark is searched within a share of the grain's period about
// the read position, and taken where it continues the grain before it within
// a margin of the mark's own cut and at least to the continuity below; a move
// within the slack is not worth it.
constexpr int kAlignReachShare = 16;
constexpr int kMaxAlignReach = 64;
constexpr int kAlignSlack = 2;
constexpr int kMinAlignLength = 16;
constexpr double kAlignedContinuity = 0.9;
constexpr double kAlignMargin = 0.05;
// A grain before the cut below this share of its energy does not bind it.
constexpr double kFaintShare = 1.0 / 16.0;
// How far the sin^3 crossfade's mean lies behind a linear one, in fades:
// 1/2 - 4/(3 pi). Grains that step through the input faster or slower than
// the output lag the stretch by that share of the step's excess.
constexpr double kFadeLag = 0.5 - 4.0 / (3.0 * kPi);

constexpr int kFixedOne = 32768; // input offsets in 1/32768 samples
// Fade weights looked up at a time for all channels of a grain.
constexpr int kFadeChunk = 256;
constexpr int kFixedShift = 15;
constexpr int kPhaseSteps = 128; // fractional steps between table entries
constexpr int kPhaseShift = 7;

constexpr float kMinPitch = 1.0f / 16.0f;
constexpr float kMaxPitch = 16.0f;

// A zeroed channel block of front guard, frames and back guard.
bool allocateChannel(CTArray<float>& block, int front, int frames, int back)
{
    const long long count = static_cast<long long>(front) + frames + back;
    return count <= INT_MAX / static_cast<long long>(sizeof(float)) && block.allocate(static_cast<int>(count));
}

long long fixedOffset(float offset, bool rounded)
{
    return static_cast<long long>(static_cast<double>(offset) * kFixedOne + (rounded ? 0.5 : 0.0));
}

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
      m_channels(channels),
      m_inputCapacity(maxFrames == 0 ? kDefaultCapacity : maxFrames),
      m_outputCapacity(maxFrames == 0 ? kDefaultCapacity : maxFrames),
      m_requestedFrames(std::clamp(requestedFrames, 0, m_outputCapacity))
{
}

VnlStatus CPSOLASynthesis::initialise()
{
    if (!buildTables() || !allocateChannels())
        return kStatusOutOfMemory;
    return kStatusOk;
}

bool CPSOLASynthesis::buildTables()
{
    if (!m_sincTable.allocate(m_sincLength) || !m_sincDelta.allocate(m_sincLength) ||
        !m_fadeTable.allocate(m_fadeLength) || !m_leftTaps.allocate(m_sincLength) ||
        !m_rightTaps.allocate(m_sincLength) || !m_sampleValues.allocate(m_channels))
        return false;

    m_sincTable[0] = m_sincCutoff;
    for (int j = 1; j < m_sincLength; ++j)
    {
        const double t = static_cast<double>(j) / m_sincResolution;
        const double sinc = std::sin(kPi * t * m_sincCutoff) / (kPi * t);
        m_sincTable[j] = static_cast<float>(CKaiserWindow::value(m_kaiserBeta, j, m_sincLength) * sinc);
    }
    for (int j = 0; j + 1 < m_sincLength; ++j)
        m_sincDelta[j] = m_sincTable[j + 1] - m_sincTable[j];
    m_sincDelta[m_sincLength - 1] = 0.0f;

    const double fadeScale = (kPi / 2.0) / (m_fadeLength - 1);
    for (int k = 0; k < m_fadeLength; ++k)
    {
        const double s = std::sin(k * fadeScale);
        m_fadeTable[k] = static_cast<float>(s * s * s);
    }
    return true;
}

bool CPSOLASynthesis::allocateChannels()
{
    if (!m_inputBlocks.allocate(m_channels, kPointerAlignment) ||
        !m_outputBlocks.allocate(m_channels, kPointerAlignment) ||
        !m_inputBuffers.allocate(m_channels, kPointerAlignment) ||
        !m_outputBuffers.allocate(m_channels, kPointerAlignment) || !m_quiet.allocate(m_channels, kPointerAlignment))
        return false;
    std::fill_n(m_quiet.data(), m_channels, true);
    for (int c = 0; c < m_channels; ++c)
    {
        if (!allocateChannel(m_inputBlocks[c], kInputFrontGuard, m_inputCapacity, kInputBackGuard) ||
            !allocateChannel(m_outputBlocks[c], kOutputFrontGuard, m_outputCapacity, kOutputBackGuard))
            return false;
        m_inputBuffers[c] = m_inputBlocks[c] + kInputFrontGuard;
        m_outputBuffers[c] = m_outputBlocks[c] + kOutputFrontGuard;
    }
    return true;
}

int CPSOLASynthesis::startAt(int position)
{
    const int index = m_marks->findNearest(0, position);
    m_markPosition = 0;
    if (position >= 0 && index >= 0)
        m_readPosition = m_marks->getPosition(index);
    else
        m_readPosition = position;
    // The caller feeds the input from one fade-in before the read position.
    m_inputEnd = position >= 0 ? static_cast<int>(m_readPosition - m_grainLength) : 0;
    m_inputFill = 0;
    m_period = 0;
    m_lastTransientPosition = 0;
    m_currentMarkIndex = std::max(index, 0);
    m_previousMarkIndex = 0;
    m_inTransient = false;
    m_repeatCount = 1;
    return static_cast<int>(m_readPosition);
}

int CPSOLASynthesis::reset()
{
    // Nothing of the last stream stays behind for grains that read past the fill.
    for (int c = 0; c < m_channels; ++c)
    {
        m_inputBuffers[c] = m_inputBlocks[c] + kInputFrontGuard;
        zeroFloats(m_inputBlocks[c], kInputFrontGuard + m_inputCapacity + kInputBackGuard);
        zeroFloats(m_outputBlocks[c], kOutputFrontGuard + m_outputCapacity + kOutputBackGuard);
    }
    std::fill_n(m_quiet.data(), m_channels, true);
    m_inputStart = 0;
    m_periodCarry = 0.0;
    m_selectionError = 0.0;
    m_repeatCount = 1;
    m_lastTransientPosition = 0;
    m_markPosition = 0;
    m_readPosition = 0.0;
    m_inputFill = 0;
    m_outputEnd = 0;
    m_outputPosition = 0;
    m_inputEnd = 0;
    m_grainLength = 0;
    m_period = 0;
    m_currentMarkIndex = 0;
    m_previousMarkIndex = 0;
    setStretchFactor(1.0f);
    setPitchFactor(1.0f);
    m_inTransient = false;
    return 0;
}

int CPSOLASynthesis::shiftMarkIndices(int delta)
{
    // The list lost its front records: an index before the new front is the new front.
    const auto shifted = [delta](int index) {
        return static_cast<int>(std::clamp(static_cast<long long>(index) + delta, 0LL, static_cast<long long>(INT_MAX)));
    };
    m_currentMarkIndex = shifted(m_currentMarkIndex);
    m_previousMarkIndex = shifted(m_previousMarkIndex);
    return 0;
}

int CPSOLASynthesis::process(const float* const* input, int frames, float* const* output)
{
    if (!appendInput(input, frames))
        return -1;
    if (m_inputFill <= 0)
    {
        if (m_outputPosition < m_requestedFrames)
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

// Checked at the end of every call for channels that are not quiet: with
// signal the check stops at the first samples. Beyond the output end the
// buffer may still hold moved-out samples that the skipped grains would have
// overwritten: they are cleared once.
void CPSOLASynthesis::updateQuiet()
{
    const int end = std::max(m_outputEnd, 0);
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c] || !isPositiveZero(m_inputBuffers[c], m_inputFill + kInputBackGuard) ||
            !isPositiveZero(m_outputBuffers[c], end) ||
            !isPositiveZero(m_outputBuffers[c] - kOutputFrontGuard, kOutputFrontGuard))
            continue;
        zeroFloats(m_outputBuffers[c] + end, m_outputCapacity + kOutputBackGuard - end);
        m_quiet[c] = true;
    }
}

void CPSOLASynthesis::clearQuiet()
{
    std::fill_n(m_quiet.data(), m_channels, false);
}

bool CPSOLASynthesis::growInput(int frames)
{
    const long long capacity = static_cast<long long>(m_inputFill) + frames;
    if (capacity + kInputFrontGuard + kInputBackGuard > INT_MAX / static_cast<long long>(sizeof(float)))
        return false;
    const int count = kInputFrontGuard + static_cast<int>(capacity) + kInputBackGuard;
    for (int c = 0; c < m_channels; ++c)
    {
        if (!m_inputBlocks[c].resize(count, kPointerAlignment))
            return false;
        m_inputBuffers[c] = m_inputBlocks[c] + kInputFrontGuard;
    }
    m_inputCapacity = static_cast<int>(capacity);
    return true;
}

bool CPSOLASynthesis::appendInput(const float* const* input, int frames)
{
    if (input == nullptr || frames <= 0)
        return true;
    if (m_inputCapacity - m_inputStart - m_inputFill < frames)
        compactInput();
    if (m_inputCapacity - m_inputFill < frames && !growInput(frames))
        return false;
    for (int c = 0; c < m_channels; ++c)
    {
        // Past the fill a quiet channel already holds the +0.0 it would copy.
        if (m_quiet[c] && isPositiveZero(input[c], frames))
            continue;
        copyFloats(m_inputBuffers[c] + m_inputFill, input[c], frames);
        m_quiet[c] = false;
    }
    m_inputFill += frames;
    m_inputEnd += frames;
    return true;
}

int CPSOLASynthesis::placeGrains()
{
    while (m_outputPosition < loopEnd(m_grainLength, m_repeatCount))
    {
        const int index = nearestMarkIndex(m_previousMarkIndex, selectionTarget(m_readPosition, m_grainLength),
                                           m_transientHandling, &m_selectionError);
        if (index < 0)
            return -1;
        const int m = inputIndex(m_marks->getPosition(index));
        // A mark outside the held input cannot be cut.
        if (m < 0 || m > m_inputFill)
            return -1;
        m_currentMarkIndex = index;
        placeGrain(index, copiesThrough() ? unstretchedGrainIndex(m) : m);
    }
    return 0;
}

void CPSOLASynthesis::placeGrain(int index, int m)
{
    const bool afterTransient = m_inTransient;
    const bool plain = !m_interpolate || m_pitchFactor == 1.0f;
    m_period = tailLength(index, m_grainLength, &m_periodCarry);
    if (anchorsTransients())
    {
        const int anchored = transientAnchor(index, m);
        bool free = false;
        if (anchored != m)
            m = anchored;
        else if (alignsTones())
            m = alignedCut(index, m, &free);
        // Cut off its mark, a grain need not span a mark distance: shorter
        // grains follow the stretch in finer steps.
        if (free)
            m_period = std::max(m_period / 2, kMinAlignLength);
    }
    m_markPosition = m + m_inputEnd - m_inputFill;
    // Without a mark beyond its skip distance a transient is played as a normal grain.
    const int length = startsTransient(index, m_inTransient) ? transientLength(index) : -1;
    if (length > 0)
    {
        const int span = transientSpan(m_grainLength, m_repeatCount, m_lastTransientPosition, m_markPosition);
        if (plain)
            placePlainTransient(m, span, length);
        else
            placeInterpolatedTransient(m, span, length);
        m_period = length;
        m_inTransient = true;
        m_lastTransientPosition = m_markPosition;
    }
    else
    {
        if (plain)
            placePlainGrain(m, afterTransient);
        else
            placeInterpolatedGrain(m, afterTransient);
        m_inTransient = false;
    }
    // Beyond the longest grain the count no longer matters; held, it would overflow.
    m_repeatCount = index == m_previousMarkIndex ? std::min(m_repeatCount, kMaxGrain) + 1 : 1;
    m_previousMarkIndex = index;

    const float x = static_cast<float>(m_period) * m_inversePitch;
    m_grainLength = std::max(0, static_cast<int>(std::floor(x + 0.5f)));
    m_readPosition += x * m_readIncrement;
}

// Skipping or repeating marks, a grain keeps its own time inside the
// stretch: a transient in it would land where the grain's mark maps it, up to
// a grain away from where the stretch maps the transient itself, and a
// repeated grain would play it again. A grain that holds a transient is cut
// where it puts the transient in its place instead. The cuts of the grains
// on both sides of it then lie a tail apart, so their fades overlap on the
// same input and add up to it unchanged; voiced and steady grains stay at
// their marks.
bool CPSOLASynthesis::anchorsTransients() const
{
    return m_stretchFactor != 1.0f && m_pitchFactor == 1.0f && !m_transientHandling;
}

// Cut anywhere, a grain holds input up to a read step and a mark distance
// from its mark. A mark's onset measures the input since the mark before it.
int CPSOLASynthesis::firstOnsetMark(int index) const
{
    const int span = static_cast<int>(std::min(std::ceil(m_readIncrement), static_cast<float>(kMaxGrain))) + 1;
    return std::max(1, index - span);
}

int CPSOLASynthesis::lastOnsetMark(int index) const
{
    const int span = static_cast<int>(std::min(std::ceil(m_readIncrement), static_cast<float>(kMaxGrain))) + 1;
    return std::min(m_marks->getCount() - 1, index + span + 1);
}

// A sharp onset that dominates the input indices begin .. end lies within
// them: in the segment of a mark that flags one, or past the last mark, whose
// segment is not closed yet.
bool CPSOLASynthesis::holdsOnset(int index, int begin, int end) const
{
    const float rest = peakLevel(begin, end);
    const auto dominantWithin = [this, begin, end, rest](int from, int to) {
        const int t = transientOnset(from, to);
        return t >= begin && t < end && !(peakLevel(t, to) < kDominance * rest);
    };
    for (int i = firstOnsetMark(index); i <= lastOnsetMark(index); ++i)
        if (m_marks->getOnset(i) > m_onsetThreshold &&
            dominantWithin(inputIndex(m_marks->getPosition(i - 1)), inputIndex(m_marks->getPosition(i))))
            return true;
    const int open = inputIndex(m_marks->getLastPosition());
    return end > open && dominantWithin(open, end);
}

int CPSOLASynthesis::transientAnchor(int index, int m) const
{
    const int first = firstOnsetMark(index);
    const int last = lastOnsetMark(index);
    const double read = m_readPosition + m_inputFill - m_inputEnd;
    for (int i = first; i <= last; ++i)
    {
        if (!(m_marks->getOnset(i) > m_onsetThreshold))
            continue;
        const int end = inputIndex(m_marks->getPosition(i));
        const int t = transientOnset(inputIndex(m_marks->getPosition(i - 1)), end);
        if (t < 0)
            continue;
        const int cut = t - static_cast<int>(std::floor((t - read) * m_stretchFactor + 0.5));
        if (!holds(m, t) && !holds(cut, t))
            continue;
        // Moving a grain for a faint onset would move the louder rest of it out of time.
        const float rest = peakLevel(std::min(m, cut) - m_grainLength, std::max(m, cut) + m_period);
        if (peakLevel(t, end) < kDominance * rest)
            continue;
        // Within the held input, and no further back than the longest grain.
        return std::clamp(cut, std::max(0, m - longestGrain()), std::max(m, m_inputFill - m_period));
    }
    return m;
}

// Skipping marks, a grain plays its mark's input up to half a mark distance
// from where the stretch maps it, and a tone burst's envelope moves with it.
// A tone repeats every period, far more often than its marks lie: a cut
// nearer the read position that continues the grain before it as well as the
// mark does plays the same waveform in better time. Where nothing near
// repeats (noise, or a voice whose marks lie at its period), the mark stays.
// Where marks repeat, a voice's upper partials can look as periodic over a
// grain at one partial's period as at the voice's own, and cuts moved there
// would blur the weaker partials: there the marks stay.
bool CPSOLASynthesis::alignsTones() const
{
    return anchorsTransients() && m_stretchFactor < 1.0f;
}

double CPSOLASynthesis::alignmentTarget(double readPosition, int length) const
{
    return readPosition + kFadeLag * length * (m_readIncrement - 1.0f);
}

// Repeating marks, the grains are chosen about the read position less the fades' lag.
double CPSOLASynthesis::selectionTarget(double readPosition, int length) const
{
    return m_stretchFactor > 1.0f && anchorsTransients() ? alignmentTarget(readPosition, length) : readPosition;
}

int CPSOLASynthesis::alignmentReach(int period)
{
    return std::clamp(period / kAlignReachShare, 1, kMaxAlignReach);
}

int CPSOLASynthesis::alignedCut(int index, int m, bool* free) const
{
    const int length = std::min(m_grainLength, longestGrain());
    const int previous = inputIndex(m_markPosition);
    const double read = alignmentTarget(m_readPosition + m_inputFill - m_inputEnd, length);
    const int target = m + static_cast<int>(std::floor(read - m + 0.5));
    const int reach = alignmentReach(m_period);
    const int first = target - reach;
    const int last = target + reach;
    if (std::abs(target - m) <= kAlignSlack || length < kMinAlignLength || previous < 0 ||
        previous + length > m_inputFill || first - 1 - length < 0 || last + 1 + m_period > m_inputFill)
        return m;
    const Overlap own = overlap(previous, m - length, length);
    // After a grain too faint to continue, the cut has nothing to match.
    const bool faint = own.previous < kFaintShare * (own.next + dot(m, m, m_period));
    bool repeats = faint;
    const int cut = faint ? target : matchingCut(m, own, target, first, last, &repeats);
    // Grains about a sharp onset stay at their marks or where its own cut puts them.
    if (cut == m || holdsOnset(index, std::min(m, cut) - length, std::max(m, cut) + m_period))
        return m;
    *free = repeats;
    return cut;
}

// The nearest period of a tone within first .. last: a peak of the
// continuity nearly as high as the mark's own, and high in itself. Several
// such peaks: the input repeats within the grain.
int CPSOLASynthesis::matchingCut(int m, const Overlap& own, int target, int first, int last, bool* repeats) const
{
    const int length = std::min(m_grainLength, longestGrain());
    const int previous = inputIndex(m_markPosition);
    double scores[2 * kMaxAlignReach + 3];
    double energy = dot(first - 1 - length, first - 1 - length, length);
    for (int cut = first - 1; cut <= last + 1; ++cut)
    {
        scores[cut - first + 1] = Overlap{dot(previous, cut - length, length), own.previous, energy}.continuity();
        energy = std::max(0.0, energy + squareSum(cut) - squareSum(cut - length));
    }
    const double needed = std::max(kAlignedContinuity, own.continuity() - kAlignMargin);
    const auto qualifies = [&scores, first, needed](int cut) {
        const double score = scores[cut - first + 1];
        return score >= needed && score >= scores[cut - first] && score >= scores[cut - first + 2];
    };
    int peaks = 0;
    int nearest = m;
    for (int cut = first; cut <= last; ++cut)
    {
        if (!qualifies(cut))
            continue;
        ++peaks;
        if (std::abs(cut - target) < std::abs(nearest - target))
            nearest = cut;
    }
    *repeats = peaks > 1;
    return std::abs(nearest - m) > kAlignSlack ? nearest : m;
}

CPSOLASynthesis::Overlap CPSOLASynthesis::overlap(int a, int b, int length) const
{
    return {dot(a, b, length), dot(a, a, length), dot(b, b, length)};
}

double CPSOLASynthesis::dot(int a, int b, int length) const
{
    double sum = 0.0;
    for (int c = 0; c < m_channels; ++c)
    {
        float value = 0.0f;
        vnlfFunctionTable.vnlfDotProduct(m_inputBuffers[c] + a, m_inputBuffers[c] + b, &value, length);
        sum += value;
    }
    return sum;
}

double CPSOLASynthesis::squareSum(int n) const
{
    double sum = 0.0;
    for (int c = 0; c < m_channels; ++c)
        sum += static_cast<double>(m_inputBuffers[c][n]) * m_inputBuffers[c][n];
    return sum;
}

double CPSOLASynthesis::Overlap::continuity() const
{
    return previous > 0.0 && next > 0.0 ? product / std::sqrt(previous * next) : 0.0;
}

bool CPSOLASynthesis::holds(int cut, int t) const
{
    return t >= cut - m_grainLength && t < cut + m_period;
}

float CPSOLASynthesis::inputLevel(int n) const
{
    float sum = 0.0f;
    for (int c = 0; c < m_channels; ++c)
        sum += std::fabs(m_inputBuffers[c][n]);
    return sum;
}

float CPSOLASynthesis::peakLevel(int begin, int end) const
{
    float peak = 0.0f;
    for (int n = std::max(begin, 0); n < std::min(end, m_inputFill); ++n)
        peak = std::max(peak, inputLevel(n));
    return peak;
}

// The first sample at half the segment's peak, when the level a sixteenth of
// the segment before it lay well below: a slow swell has no single place in time.
int CPSOLASynthesis::transientOnset(int begin, int end) const
{
    const float peak = peakLevel(begin, end);
    if (!(peak > 0.0f))
        return -1;
    int t = std::max(begin, 0);
    while (inputLevel(t) < kOnsetLevel * peak)
        ++t;
    const int length = end - begin;
    return peakLevel(t - length / 4, t - length / 16) < kRiseLevel * peak ? t : -1;
}

// Unstretched plain grains cut at the read position follow each other without
// a gap, as the signal itself does. Cut at the marks they would keep whatever
// distance from the read position an earlier stretch left them at, and put
// the band that much out of time for as long as the stretch stays 1.
bool CPSOLASynthesis::copiesThrough() const
{
    return m_stretchFactor == 1.0f && (!m_interpolate || m_pitchFactor == 1.0f);
}

int CPSOLASynthesis::unstretchedGrainIndex(int markInput) const
{
    const int read = inputIndex(readTarget(std::floor(m_readPosition + 0.5)));
    return read >= 0 && read <= m_inputFill ? read : markInput;
}

// The search compares whole samples and keeps the earlier of two equally near
// marks. Where a stretch repeats marks, nearest alone is biased whenever the
// read position steps in a whole fraction of the mark distance (a stretch of
// two plays every mark twice, the second grain half a period late, every
// time): there the selection error is fed back into the next target, so the
// marks played follow the read position on average. Skipping marks has no
// such lock, and the feedback would only scatter the grains.
int CPSOLASynthesis::nearerOfPair(int index, double target) const
{
    if (index + 1 >= m_marks->getCount())
        return index;
    const double before = target - m_marks->getPosition(index);
    const double after = m_marks->getPosition(index + 1) - target;
    return after < before ? index + 1 : index;
}

int CPSOLASynthesis::nearestMarkIndex(int previous, double readPosition, bool skipRepeatedTransient,
                                      double* selectionError) const
{
    const double feedback = m_stretchFactor > 1.0f ? kSelectionFeedback : 0.0;
    const double target = readPosition - feedback * *selectionError;
    int index = m_marks->findNearest(previous, readTarget(target));
    if (index < 0)
        return -1;
    index = nearerOfPair(index, target);
    // A transient mark is played once: its repeat moves on to the next mark.
    if (skipRepeatedTransient && index == previous && m_marks->getOnset(index) > m_onsetThreshold)
        ++index;
    // A transient mark is never skipped.
    if (m_transientHandling && index > previous + 1 && m_marks->getOnset(index - 1) > m_onsetThreshold)
        --index;
    // Kept within half a mark distance, so a jump of the read position is not chased.
    const double error = *selectionError + m_marks->getPosition(index) - readPosition;
    const double bound = 0.5 * std::max(m_marks->getDistanceToNext(index), 1);
    *selectionError = std::clamp(error, -bound, bound);
    return index;
}

int CPSOLASynthesis::tailLength(int index, int grainLength, double* carry) const
{
    int distance = m_marks->getDistanceToNext(index);
    if (distance < 0)
        distance = static_cast<int>(static_cast<float>(grainLength) * m_pitchFactor + 0.5f);
    else if (m_stretchFactor != 1.0f)
        distance = localPeriod(index, distance, carry);
    return clampGrain(distance);
}

// Marks lie on whole samples, so their distances alternate around the true
// period; a stretch that repeats or skips marks would pick those distances
// unevenly and shift the pitch by up to a sample per period. The mean
// distance over the marks around index, its fraction carried from grain to
// grain, spaces the grains at the true period instead.
int CPSOLASynthesis::localPeriod(int index, int distance, double* carry) const
{
    const int first = std::max(0, index - kPeriodSpan);
    const int last = std::min(m_marks->getCount() - 1, index + kPeriodSpan);
    const double period = static_cast<double>(m_marks->getPosition(last) - m_marks->getPosition(first)) / (last - first);
    // Only where the marks run evenly: across a change of period the mark's own distance holds.
    if (std::fabs(period - distance) > 1.0)
        return distance;
    const int spaced = static_cast<int>(std::floor(period + *carry + 0.5));
    *carry += period - spaced;
    return spaced;
}

int CPSOLASynthesis::transientLength(int index) const
{
    int found = index;
    const int skip = static_cast<int>(static_cast<float>(m_transientSkip) * m_inversePitch);
    int length = m_marks->findNextBeyond(&found, skip);
    if (length < 0)
        return -1;
    const int position = m_marks->getPosition(index);
    for (int i = index + 1; i < found; ++i)
    {
        if (m_marks->getOnset(i) > m_onsetThreshold)
        {
            length = m_marks->getPosition(i) - position;
            break;
        }
    }
    return clampGrain(length);
}

int CPSOLASynthesis::transientSpan(int grainLength, int repeatCount, int lastTransientPosition,
                                   int markPosition) const
{
    const long long half = (static_cast<long long>(markPosition) - lastTransientPosition) >> 1;
    return static_cast<int>(std::clamp(half, 0LL, static_cast<long long>(reach(grainLength, repeatCount))));
}

bool CPSOLASynthesis::startsTransient(int index, bool inTransient) const
{
    return m_transientHandling && !inTransient && m_marks->getOnset(index) > m_onsetThreshold;
}

int CPSOLASynthesis::longestGrain() const
{
    return std::max(1, static_cast<int>(kMaxGrain * std::min(1.0f, m_pitchFactor)));
}

int CPSOLASynthesis::clampGrain(int samples) const
{
    return std::clamp(samples, 1, longestGrain());
}

int CPSOLASynthesis::reach(int grainLength, int repeatCount) const
{
    const long long span = static_cast<long long>(std::max(grainLength, 0)) * repeatCount;
    return static_cast<int>(std::min(span, static_cast<long long>(longestGrain())));
}

int CPSOLASynthesis::outputSpan(int samples) const
{
    return std::max(1, static_cast<int>(std::floor(static_cast<float>(samples) * m_inversePitch + 0.5f)));
}

int CPSOLASynthesis::loopEnd(int grainLength, int repeatCount) const
{
    return m_requestedFrames + (m_transientHandling ? reach(grainLength, repeatCount) : 0);
}

void CPSOLASynthesis::placePlainGrain(int m, bool afterTransient)
{
    int fadeIn = m_grainLength;
    if (m_pitchFactor < 1.0f)
        fadeIn = static_cast<int>(static_cast<float>(fadeIn) * m_pitchFactor);
    fadeIn = std::min(fadeIn, longestGrain());
    if (afterTransient)
        fadeIn = std::clamp(m_markPosition - m_lastTransientPosition, 0, fadeIn);
    const float period = static_cast<float>(m_period);
    const int tail = outputSpan(m_period);
    const int fadeOut = std::min(static_cast<int>(std::min(period, period * m_inversePitch)), tail);
    const float inStep = fadeStepFor(fadeIn);
    const float outStep = fadeStepFor(fadeOut);

    m_outputPosition = m_outputEnd - fadeIn;
    const int fadeOutStart = m_outputPosition + fadeIn;
    // The fade weights lie within 0 .. 1: a quiet channel would get +0.0 only.
    // They are looked up once for every channel, a chunk at a time.
    float weights[kFadeChunk];
    for (int first = 0; first < fadeIn; first += kFadeChunk)
    {
        const int count = std::min(kFadeChunk, fadeIn - first);
        fillFadeWeights(weights, first, count, inStep);
        for (int c = 0; c < m_channels; ++c)
        {
            if (m_quiet[c])
                continue;
            const float* in = m_inputBuffers[c] + m - fadeIn + first;
            float* out = m_outputBuffers[c] + m_outputPosition + first;
            // After a transient the output holds its unfaded copy: cross-fade into it.
            if (afterTransient)
                for (int j = 0; j < count; ++j)
                    out[j] = (1.0f - weights[j]) * out[j] + weights[j] * in[j];
            else
                for (int j = 0; j < count; ++j)
                    out[j] += weights[j] * in[j];
        }
    }
    for (int first = 0; first < fadeOut; first += kFadeChunk)
    {
        const int count = std::min(kFadeChunk, fadeOut - first);
        fillFadeWeights(weights, first, count, outStep);
        for (int c = 0; c < m_channels; ++c)
        {
            if (m_quiet[c])
                continue;
            const float* in = m_inputBuffers[c] + m + first;
            float* out = m_outputBuffers[c] + fadeOutStart + first;
            for (int j = 0; j < count; ++j)
                out[j] = (1.0f - weights[j]) * in[j];
        }
    }
    for (int c = 0; c < m_channels; ++c)
        if (!m_quiet[c])
            zeroFloats(m_outputBuffers[c] + fadeOutStart + fadeOut, tail + 1 - fadeOut);
    m_outputPosition += fadeIn;
    m_outputEnd = m_outputPosition + tail;
}

void CPSOLASynthesis::placeInterpolatedGrain(int m, bool afterTransient)
{
    clearQuiet();
    int fadeIn = std::min(m_grainLength, outputSpan(longestGrain()));
    if (afterTransient)
        fadeIn = std::clamp(static_cast<int>(static_cast<float>(m_markPosition - m_lastTransientPosition) *
                                             m_inversePitch),
                            0, fadeIn);
    const int fadeBase = m - static_cast<int>(std::floor(static_cast<float>(fadeIn) * m_pitchFactor + 0.5f));

    m_outputPosition = m_outputEnd - fadeIn;
    crossfadeInterpolated(fadeBase, fadeIn, true);
    const int tail = outputSpan(m_period);
    for (int k = 0; k < tail; ++k)
    {
        interpolate(fixedOffset(static_cast<float>(k) * m_pitchFactor, true), m);
        for (int c = 0; c < m_channels; ++c)
            m_outputBuffers[c][m_outputPosition + k] = m_sampleValues[c];
    }
    m_outputEnd = m_outputPosition + tail;
}

void CPSOLASynthesis::placePlainTransient(int m, int span, int length)
{
    const int crossfade = span >> 4;
    const float step = fadeStepFor(crossfade);
    m_outputPosition = m_outputEnd - span;
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c])
            continue;
        const float* in = m_inputBuffers[c] + m - span;
        float* out = m_outputBuffers[c] + m_outputPosition;
        for (int j = 0; j < crossfade; ++j)
        {
            const float w = fadeWeight(j, step);
            out[j] = (1.0f - w) * out[j] + w * in[j];
        }
        copyFloats(out + crossfade, in + crossfade, span - crossfade + length);
    }
    m_outputEnd += length;
    m_outputPosition = m_outputEnd - span;
}

void CPSOLASynthesis::placeInterpolatedTransient(int m, int span, int length)
{
    clearQuiet();
    const int crossfade = span >> 4;
    const int fadeBase = m - span;
    const int copyBase = fadeBase + static_cast<int>(static_cast<float>(crossfade) * m_pitchFactor);

    m_outputPosition = m_outputEnd - span;
    crossfadeInterpolated(fadeBase, crossfade, false);
    const float copied = static_cast<float>(span + length - crossfade) * m_inversePitch;
    for (int j = 0; static_cast<float>(j) < copied; ++j)
    {
        interpolate(fixedOffset(static_cast<float>(j) * m_pitchFactor, false), copyBase);
        for (int c = 0; c < m_channels; ++c)
            m_outputBuffers[c][m_outputPosition + j] = m_sampleValues[c];
    }
    m_outputEnd = m_outputPosition + static_cast<int>(copied);
    m_outputPosition = m_outputEnd - static_cast<int>(static_cast<float>(span) * m_inversePitch);
}

void CPSOLASynthesis::crossfadeInterpolated(int base, int count, bool rounded)
{
    const float step = fadeStepFor(count);
    for (int j = 0; j < count; ++j)
    {
        interpolate(fixedOffset(static_cast<float>(j) * m_pitchFactor, rounded), base);
        const float w = fadeWeight(j, step);
        for (int c = 0; c < m_channels; ++c)
        {
            float& out = m_outputBuffers[c][m_outputPosition + j];
            out = (1.0f - w) * out + w * m_sampleValues[c];
        }
    }
    m_outputPosition += count;
}

void CPSOLASynthesis::interpolate(long long offset, int base)
{
    const int n = base + static_cast<int>(offset >> kFixedShift);
    const int fraction = static_cast<int>(offset & (kFixedOne - 1));
    const int end = m_sincLength * kPhaseSteps;
    const auto weight = [this](int phase) {
        const int entry = phase >> kPhaseShift;
        const float part = static_cast<float>(phase & (kPhaseSteps - 1)) * (1.0f / kPhaseSteps);
        return m_sincTable[entry] + part * m_sincDelta[entry];
    };

    int left = 0;
    for (int v = (m_sincStep * fraction) >> kFixedShift; v < end; v += m_sincStep)
        m_leftTaps[left++] = weight(v);
    int right = 0;
    const int rightStart = fraction != 0 ? (m_sincStep * (kFixedOne - fraction)) >> kFixedShift : m_sincStep;
    for (int v = rightStart; v < end - kPhaseSteps; v += m_sincStep)
        m_rightTaps[right++] = weight(v);

    for (int c = 0; c < m_channels; ++c)
    {
        const float* x = m_inputBuffers[c] + n;
        float sum = 0.0f;
        for (int i = 0; i < left; ++i)
            sum += x[-i] * m_leftTaps[i];
        for (int i = 0; i < right; ++i)
            sum += x[i + 1] * m_rightTaps[i];
        m_sampleValues[c] = m_interpolationGain * sum;
    }
}

void CPSOLASynthesis::fillFadeWeights(float* weights, int first, int count, float step) const
{
    for (int j = 0; j < count; ++j)
        weights[j] = fadeWeight(first + j, step);
}

float CPSOLASynthesis::fadeStepFor(int n) const
{
    return n < 2 ? static_cast<float>(m_fadeLength) : static_cast<float>(m_fadeLength - 1) / static_cast<float>(n - 1);
}

int CPSOLASynthesis::readTarget(double position)
{
    return static_cast<int>(std::clamp(position, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Ahead of index 0 and past the fill the buffers hold +0.0 again afterwards.
void CPSOLASynthesis::compactInput()
{
    for (int c = 0; c < m_channels; ++c)
    {
        m_inputBuffers[c] = m_inputBlocks[c] + kInputFrontGuard;
        if (m_quiet[c])
            continue;
        copyFloats(m_inputBuffers[c], m_inputBuffers[c] + m_inputStart, m_inputFill);
        zeroFloats(m_inputBuffers[c] + m_inputFill, m_inputStart);
    }
    m_inputStart = 0;
}

void CPSOLASynthesis::trimInput()
{
    const int m = inputIndex(m_markPosition);
    const float inputReach = static_cast<float>(reach(m_grainLength, m_repeatCount)) * std::max(1.0f, m_pitchFactor);
    const int kept = std::min(kMaxGrain, static_cast<int>(inputReach)) + kInputMargin;
    const int drop = std::min(m - kept, m_inputFill);
    if (drop <= 0)
        return;
    // Beyond both ends the buffers stay silent for grains that read past them.
    for (int c = 0; c < m_channels; ++c)
    {
        if (!m_quiet[c])
            zeroFloats(m_inputBuffers[c], drop);
        m_inputBuffers[c] += drop;
    }
    m_inputStart += drop;
    m_inputFill -= drop;
}

void CPSOLASynthesis::deliver(float* const* output)
{
    const int frames = m_requestedFrames;
    m_outputEnd -= frames;
    m_outputPosition -= frames;
    for (int c = 0; c < m_channels; ++c)
    {
        if (m_quiet[c])
        {
            if (output != nullptr)
                zeroFloats(output[c], frames);
            continue;
        }
        if (output != nullptr)
            copyFloats(output[c], m_outputBuffers[c], frames);
        copyFloats(m_outputBuffers[c], m_outputBuffers[c] + frames, m_outputEnd);
    }
}

int CPSOLASynthesis::requestOutput(int frames)
{
    setOutputFrames(frames);
    return getInputFramesNeeded();
}

int CPSOLASynthesis::getInputFramesNeeded() const
{
    if (m_marks->getCount() == 0)
        return -1;
    double readPosition = m_readPosition;
    int outputPosition = m_outputPosition;
    int grainLength = m_grainLength;
    int previous = m_previousMarkIndex;
    int repeatCount = m_repeatCount;
    int lastTransient = m_lastTransientPosition;
    bool inTransient = m_inTransient;
    float extent = static_cast<float>(m_outputEnd - m_outputPosition);
    double estimate = 0.0;
    double carry = m_periodCarry;
    double selectionError = m_selectionError;

    while (outputPosition < loopEnd(grainLength, repeatCount))
    {
        const int index = nearestMarkIndex(previous, selectionTarget(readPosition, grainLength), true, &selectionError);
        if (index < 0 || m_marks->getDistanceToNext(index) < 0)
            return -1;
        const int position = m_marks->getPosition(index);
        int length = 0;
        if (startsTransient(index, inTransient))
        {
            const int transient = transientLength(index);
            if (transient < 0)
                return -1;
            estimate = std::max(estimate, static_cast<double>(position) + transient - m_inputEnd);
            length = transientSpan(grainLength, repeatCount, lastTransient, position);
            lastTransient = position;
            const float unstretched = static_cast<float>(transient - length) * m_inversePitch;
            extent += unstretched;
            readPosition += unstretched * m_readIncrement;
            inTransient = true;
        }
        else
        {
            length = tailLength(index, grainLength, &carry);
            const double needed = static_cast<double>(length) * m_pitchMargin * m_stretchMargin;
            estimate = std::max(estimate, static_cast<double>(position) + std::trunc(needed) - m_inputEnd);
            // A cut near the read position, its search, and the finer grains after it.
            if (alignsTones())
            {
                const double cut = std::max(static_cast<double>(position), alignmentTarget(readPosition, grainLength));
                estimate = std::max(estimate, std::ceil(cut + 2.0 * needed) + alignmentReach(length) + 2 - m_inputEnd);
            }
            inTransient = false;
        }
        repeatCount = index == previous ? repeatCount + 1 : 1;
        previous = index;
        outputPosition += static_cast<int>(extent);
        const float x = static_cast<float>(length) * m_inversePitch;
        grainLength = std::max(2, static_cast<int>(std::floor(x + 0.5f)));
        readPosition += x * m_readIncrement;
        extent = static_cast<float>(grainLength);
    }
    return static_cast<int>(std::min(estimate, static_cast<double>(INT_MAX)));
}

int CPSOLASynthesis::setPitchFactor(float pitchFactor)
{
    if (!(pitchFactor >= kMinPitch && pitchFactor <= kMaxPitch))
        return -1;
    m_pitchFactor = pitchFactor;
    m_inversePitch = 1.0f / pitchFactor;
    const float entries = std::min(static_cast<float>(m_sincResolution), m_sincResolution / pitchFactor);
    m_sincStep = static_cast<int>(entries * kPhaseSteps + 0.5f);
    m_pitchMargin = std::max(m_inversePitch, 1.0f);
    m_interpolationGain = pitchFactor < 1.0f ? 0.99f : 0.99f / pitchFactor;
    return m_sincStep;
}

int CPSOLASynthesis::setIntegerPlacement(int on)
{
    m_interpolate = on == 0;
    return m_interpolate ? 1 : 0;
}

void CPSOLASynthesis::setStretchFactor(float stretchFactor)
{
    if (!(stretchFactor > 0.0f) || !std::isfinite(stretchFactor))
        return;
    m_stretchFactor = stretchFactor;
    m_readIncrement = 1.0f / stretchFactor;
    m_stretchMargin = std::max(m_readIncrement, 1.0f);
}

void CPSOLASynthesis::setTransientHandling(int on)
{
    m_transientHandling = on != 0;
}

void CPSOLASynthesis::setTransientSkip(int samples)
{
    m_transientSkip = std::clamp(samples, 0, kMaxGrain);
}

void CPSOLASynthesis::setOnsetThreshold(float threshold)
{
    m_onsetThreshold = threshold;
}

float CPSOLASynthesis::getCurrentPeriod() const
{
    // The search starts one mark before the current one, at the first mark at the latest.
    const int index = m_marks->findNearest(std::max(0, m_currentMarkIndex - 1), readTarget(m_readPosition));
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
    if (on != 0)
    {
        m_readIncrement = 0.0f;
        return;
    }
    m_readIncrement = 1.0f / m_stretchFactor;
    m_stretchMargin = std::max(m_readIncrement, 1.0f);
}

void CPSOLASynthesis::setReadPosition(double x)
{
    if (std::isfinite(x))
        m_readPosition = x + static_cast<double>(m_outputEnd) * m_readIncrement;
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
