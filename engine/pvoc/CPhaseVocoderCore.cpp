#include "engine/pvoc/CPhaseVocoderCore.h"

#include "engine/PositiveZeros.h"
#include "engine/PowerOfTwo.h"
#include "engine/pvoc/CPhaseVocoderPeaks.h"
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kLog2OfE = 1.442695f;
constexpr float kChangeFloor = 1.0e-7f;
constexpr float kEnergyFloor = 1.0e-24f;
// A peak restarts from its analysis phase only when its region's energy rose
// by more than 20 dB: a reset breaks the phase continuity with the frames
// before it, which at a stretch other than 1 makes the overlapping frames
// cancel. A merely rising envelope, or an event entering the window's slope,
// keeps propagating.
constexpr float kResetChange = 100.0f;
// Log-magnitude curvature at a bin that marks a partial's top rather than a
// ripple of a flat spectrum.
constexpr double kPartialCurvature = -0.05;
// Largest change of an unstretched peak's phase offset per frame: the eight
// overlapping frames then spread over less than a quarter turn.
constexpr float kPhaseReturnStep = kPi / 32.0f;

// 2^floor(log2(n + 1)) as the single-precision logarithm gives it.
int powerOfTwoBelow(int n)
{
    const int order = static_cast<int>(std::floor(std::log(static_cast<float>(n + 1)) * kLog2OfE));
    return 1 << order;
}

float wrapPhase(float x)
{
    float wrapped = 0.0f;
    vnlfFunctionTable.vnlfWrapPhase(&wrapped, &x, 1);
    return wrapped;
}

void allocateIndexArray(CTArray<int>& indices, int count)
{
    if (!indices.allocate(count))
        throw std::bad_alloc();
}

// Array lengths, in block lengths, of the frames and accumulators that slide
// by a hop each frame.
constexpr int kSlidingSpans = 4;
// The analysis fades out over an eighth of the window ahead of a part it
// leaves out (512 samples, 11.6 ms at 44.1 kHz): shorter fades spread a held
// tone over more bins.
constexpr int kLeaveOutFadeShare = 8;

void copyFloats(float* dst, const float* src, int count)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(float));
}
} // namespace

CPhaseVocoderCore::~CPhaseVocoderCore()
{
    if (m_fft != nullptr)
        vnlfFunctionTable.vnlfDestroyFFT(&m_fft);
}

VnlStatus CPhaseVocoderCore::initialise(int windowLength, int outputHop, int inputHop, int normHop, int oversampling,
                                        int channels)
{
    vnlfInit(-1);
    const bool validHops = outputHop >= 1 && inputHop >= 1 && normHop >= 1 && outputHop <= windowLength &&
                           inputHop <= windowLength && normHop <= windowLength;
    if (m_regionPeak != nullptr || windowLength < 8 || !isPowerOfTwo(windowLength) || !validHops ||
        !isPowerOfTwo(oversampling) || channels < 1)
        return kStatusInvalidArgument;
    m_fftSize = windowLength;
    m_guide.setWindowLength(windowLength);
    m_fftLength = oversampling * powerOfTwoBelow(windowLength);
    m_halfLength = m_fftLength / 2;
    m_maxBin = m_halfLength;
    m_frameCount = 0;
    m_channels = channels;
    allocateIndexArrays();
    const VnlStatus buffers = allocateBuffers();
    if (buffers != kStatusOk)
        return buffers;
    if (vnlfFunctionTable.vnlfCreateFFT(&m_fft, m_fftLength, 1, 0) != kStatusOk)
        return kStatusOutOfMemory;
    m_inputHop = inputHop;
    m_outputHop = outputHop;
    m_normHop = normHop;
    buildExpectedAdvance();
    buildWindow(inputHop);
    buildLeaveOutFade();
    return reset();
}

void CPhaseVocoderCore::allocateIndexArrays()
{
    allocateIndexArray(m_regionPeak, m_halfLength);
    allocateIndexArray(m_peaks, m_halfLength);
    allocateIndexArray(m_peakScratch, m_halfLength);
}

VnlStatus CPhaseVocoderCore::allocateBuffers()
{
    if (!m_channel.allocate(m_channels))
        return kStatusOutOfMemory;
    const int n = m_fftSize;
    const int g = m_halfLength;
    bool complete = true;
    for (int c = 0; c < m_channels; ++c)
    {
        Channel& ch = m_channel[c];
        // The analysis transform writes the spectrum in place, using two spare entries.
        const std::pair<CTArray<float>*, int> buffers[] = {{&ch.spectrum, m_fftLength + 2},
                                                           {&ch.synthSpectrum, m_fftLength}};
        for (const auto& [buffer, count] : buffers)
            complete = buffer->allocate(count) && complete;
        for (CSlidingBlock* block : {&ch.analysisFrame, &ch.overlap})
            complete = block->allocate(n, kSlidingSpans) && complete;
    }
    const std::pair<CTArray<float>*, int> shared[] = {
        {&m_magnitude, g + 1},       {&m_previousMagnitude, g + 1},       {&m_olderMagnitude, g + 1},
        {&m_phase, g + 1},           {&m_referencePhase, g},              {&m_advance, g},
        {&m_rotation, g},            {&m_rotationCos, g},                 {&m_rotationSin, g},
        {&m_expectedAdvance, g},     {&m_referenceSynthesisPhase, g},     {&m_window, n},
        {&m_outputGain, n},          {&m_work, m_fftLength},              {&m_wholeSpectrum, m_fftLength + 2},
        {&m_wholePhase, g},          {&m_leaveOutFade, n / kLeaveOutFadeShare}, {&m_analysisWindow, n},
        {&m_synthesisWindow, n}};
    for (const auto& [buffer, count] : shared)
        complete = buffer->allocate(count) && complete;
    complete = m_restart.allocate(g) && m_windowSums.allocate(n + 1) && complete;
    complete = m_overlapEnergy.allocate(n, kSlidingSpans) && complete;
    return complete ? kStatusOk : kStatusOutOfMemory;
}

VnlStatus CPhaseVocoderCore::setHops(int windowLength, int outputHop, int inputHop, int normHop, float ratio)
{
    const bool validHops = outputHop >= 1 && inputHop >= 1 && normHop >= 1 && outputHop <= m_fftSize &&
                           inputHop <= m_fftSize && normHop <= m_fftSize;
    if (windowLength != m_fftSize || !validHops)
        return kStatusInvalidArgument;
    if (normHop == m_normHop && inputHop == m_inputHop && m_frameCount != 0)
        return kStatusOk;
    if (inputHop != m_inputHop)
    {
        m_inputHop = inputHop;
        buildWindow(inputHop);
        buildExpectedAdvance();
    }
    m_normHop = normHop;
    m_outputHop = outputHop;
    m_ratio = ratio;
    if (m_frameCount == 0)
        primeOverlapEnergy();
    return kStatusOk;
}

void CPhaseVocoderCore::setOutputHop(int outputHop)
{
    m_outputHop = std::clamp(outputHop, 1, m_fftSize);
    m_ratio = static_cast<float>(m_outputHop) / static_cast<float>(m_inputHop);
}

void CPhaseVocoderCore::setMaxBin(int bin)
{
    m_maxBin = std::clamp(bin, 0, m_halfLength);
}

// A Hamming-shaped window, raised to a higher power for the denser hops so
// that the overlap of analysis and synthesis stays smooth.
void CPhaseVocoderCore::buildWindow(int inputHop)
{
    const int n = m_fftSize;
    const int power = std::min(static_cast<int>(std::floor(std::log(static_cast<float>(n / inputHop + 1)) * kLog2OfE)), 3);
    const float step = kPi / static_cast<float>(n - 1);
    for (int i = 0; i < n / 2; ++i)
    {
        const float cosine = std::cos(static_cast<float>(2 * i) * step);
        const float v = static_cast<float>(0.53836 - 0.46164 * static_cast<double>(cosine));
        float raised = v;
        for (int p = 1; p < power; ++p)
            raised *= v;
        m_window[i] = raised;
        m_window[n - 1 - i] = raised;
    }
    // Both scales are powers of two: the transforms' outputs round as if scaled
    // on their own, and only the samples the window covers are touched.
    const float analysisScale = 1.0f / static_cast<float>(m_halfLength);
    for (int i = 0; i < n; ++i)
    {
        m_analysisWindow[i] = analysisScale * m_window[i];
        m_synthesisWindow[i] = 0.5f * m_window[i];
    }
    for (int i = 0; i < n; ++i)
        m_windowSums[i + 1] = m_windowSums[i] + m_window[i];
}

void CPhaseVocoderCore::buildLeaveOutFade()
{
    const int length = m_fftSize / kLeaveOutFadeShare;
    for (int i = 0; i < length; ++i)
        m_leaveOutFade[i] = static_cast<float>(0.5 + 0.5 * std::cos(M_PI * i / length));
}

void CPhaseVocoderCore::buildExpectedAdvance()
{
    const float perBin = static_cast<float>(m_inputHop) * kTwoPi / static_cast<float>(m_fftLength);
    for (int j = 0; j < m_halfLength; ++j)
        m_expectedAdvance[j] = static_cast<float>(j) * perBin;
}

// The window energy that earlier frames at the normalisation hop have left
// on each pending position, as if the stream had always run at that hop:
// the first output is then scaled as in steady state. From there on the
// energy of every frame is tracked as it is added, so that each output
// sample is divided by exactly the energy that reached it, across changes of
// hop and window too.
//
// Offset by offset rather than sample by sample, so that the inner loop runs
// over contiguous samples; each sample still sums its terms in ascending order.
void CPhaseVocoderCore::primeOverlapEnergy()
{
    const int n = m_fftSize;
    float* energy = m_overlapEnergy.data();
    std::fill_n(energy, n, 0.0f);
    for (int offset = m_normHop; offset < n; offset += m_normHop)
    {
        const float* window = m_window + offset;
        for (int i = 0; i < n - offset; ++i)
            energy[i] += window[i] * window[i];
    }
}

// Adds this frame's analysis and synthesis windows, less the part an onset
// cuts from it, to the energy, takes the reciprocal for the samples that
// leave, and moves on by the output hop.
void CPhaseVocoderCore::advanceOverlapEnergy()
{
    const auto& fn = vnlfFunctionTable;
    const int n = m_fftSize;
    float* energy = m_overlapEnergy.data();
    const int from = std::clamp(m_guidance.onset.cutFrom, 0, n);
    const int to = std::clamp(m_guidance.onset.cutTo, from, n);
    fn.vnlfMulAdd(energy, m_window, m_window, from);
    fn.vnlfMulAdd(energy + to, m_window + to, m_window + to, n - to);
    // Where no energy arrived the divisor is 1: as a sum rather than a choice
    // the loop has no branch and vectorises.
    for (int i = 0; i < m_outputHop; ++i)
        m_outputGain[i] = 1.0f / (energy[i] + static_cast<float>(energy[i] == 0.0f));
    m_overlapEnergy.advance(m_outputHop);
    fn.vnlfSetZero(m_overlapEnergy.data() + n - m_outputHop, m_outputHop);
}

void CPhaseVocoderCore::processFrame(const float* const* input, float* const* output)
{
    m_guidance = m_guide.begin(m_inputHop, m_ratio);
    completeReferencePhases();
    analyseChannels(input);
    leadWithReference();
    for (int c = 1; c < m_channels; ++c)
        followReference(c);
    synthesiseChannels(output);
}

void CPhaseVocoderCore::primeFrame(const float* const* input)
{
    m_guide.prime(m_inputHop);
    for (int c = 0; c < m_channels; ++c)
    {
        if (!skipsHop(c, input[c]))
            takeHop(c, input[c]);
    }
}

// A channel other than the reference whose frame and overlap hold +0.0 only
// and whose next hop is +0.0 would analyse a zero spectrum and resynthesise
// +0.0: it skips the hop.
bool CPhaseVocoderCore::skipsHop(int c, const float* input) const
{
    return c > 0 && m_channel[c].quiet && isPositiveZero(input, m_inputHop);
}

void CPhaseVocoderCore::takeHop(int c, const float* input)
{
    CSlidingBlock& block = m_channel[c].analysisFrame;
    m_channel[c].quiet = false;
    block.advance(m_inputHop);
    copyFloats(block.data() + m_fftSize - m_inputHop, input, m_inputHop);
}

void CPhaseVocoderCore::analyseChannels(const float* const* input)
{
    const float gain = m_guidance.onset.leavesOut() ? leftOutGain() : 1.0f;
    for (int c = 0; c < m_channels; ++c)
    {
        Channel& ch = m_channel[c];
        ch.skipped = skipsHop(c, input[c]);
        if (ch.skipped)
            continue;
        takeHop(c, input[c]);
        if (c == 0 && m_guidance.onset.leavesOut())
            transformWholeReference();
        transform(c, gain);
    }
}

// The analysis leaves out the span from an onset on, but the next frame
// measures its phase advances against the whole of this one.
void CPhaseVocoderCore::transformWholeReference()
{
    windowFrame(0);
    m_fft->forwardIntoPadded(m_wholeSpectrum, m_work);
    vnlfFunctionTable.vnlfPhase(m_wholePhase, m_wholeSpectrum, phasedBins());
}

void CPhaseVocoderCore::transform(int c, float gain)
{
    const auto& fn = vnlfFunctionTable;
    windowFrame(c);
    leaveOut();
    m_fft->forwardIntoPadded(m_channel[c].spectrum, m_work);
    if (gain != 1.0f)
        fn.vnlfMulScalar(m_channel[c].spectrum, gain, m_fftLength);
}

// Cut off with a step, the frame would spread a held tone's partials over
// every bin, heard as an echo of the hit ahead of it: the analysis fades out
// ahead of the part left out instead.
void CPhaseVocoderCore::leaveOut()
{
    const int from = std::clamp(m_guidance.onset.ignoreFrom, 0, m_fftSize);
    const int length = m_fftSize / kLeaveOutFadeShare;
    for (int i = std::max(0, from - length); i < from; ++i)
        frameSample(i) *= m_leaveOutFade[i - (from - length)];
    zeroFrameSpan(from, m_guidance.onset.ignoreTo);
}

// A tone's peak in the spectrum is its amplitude times the window's sum:
// scaled by the whole window's sum over the part analysed, a held tone keeps
// its level in a frame that leaves a hit out.
float CPhaseVocoderCore::leftOutGain() const
{
    const int from = std::clamp(m_guidance.onset.ignoreFrom, 0, m_fftSize);
    const int to = std::clamp(m_guidance.onset.ignoreTo, from, m_fftSize);
    const int length = m_fftSize / kLeaveOutFadeShare;
    const int fadeFrom = std::max(0, from - length);
    const double whole = m_windowSums[m_fftSize];
    double analysed = m_windowSums[fadeFrom] + (whole - m_windowSums[to]);
    for (int i = fadeFrom; i < from; ++i)
        analysed += static_cast<double>(m_window[i]) * m_leaveOutFade[i - (from - length)];
    return analysed > 0.0 ? static_cast<float>(whole / analysed) : 1.0f;
}

// Sample i of the window, whose centre windowFrame moved to index 0.
float& CPhaseVocoderCore::frameSample(int i)
{
    const int half = m_fftSize / 2;
    return i < half ? m_work[m_fftLength - half + i] : m_work[i - half];
}

// Windows the newest N samples with the frame centre moved to index 0, so that
// a steady sinusoid's phase is measured at the centre.
void CPhaseVocoderCore::windowFrame(int c)
{
    const auto& fn = vnlfFunctionTable;
    const int n = m_fftSize;
    const int half = n / 2;
    const float* frame = m_channel[c].analysisFrame.data();
    float* tail = m_work + m_fftLength - half;
    if (m_fftLength > n)
        fn.vnlfSetZero(m_work + half, m_fftLength - n);
    copyFloats(m_work, frame + half, half);
    fn.vnlfMul(m_work, m_analysisWindow + half, half);
    copyFloats(tail, frame, half);
    fn.vnlfMul(tail, m_analysisWindow, half);
}

// Window samples [from, to) of the frame in the work buffer, whose samples
// from local index N/2 on start it and those before end it.
void CPhaseVocoderCore::zeroFrameSpan(int from, int to)
{
    if (from >= to)
        return;
    const int half = m_fftSize / 2;
    float* tail = m_work + m_fftLength - half;
    if (from < half)
        std::fill(tail + from, tail + std::min(to, half), 0.0f);
    if (to > half)
        std::fill(m_work + std::max(from, half) - half, m_work + to - half, 0.0f);
}

// The reference channel leads the frame: its phase advances, its peaks and
// the frame's guidance, the restarts, and the rotations every channel takes;
// an onset's frames turn every bin on its own instead.
void CPhaseVocoderCore::leadWithReference()
{
    measureReferencePhases();
    pickPeaksAndGuide();
    decideRestarts();
    lockReferencePeaks();
    if (m_guidance.onset.restart)
        restartOnOnset();
    else if (m_guidance.onset.unlocked)
        propagateEveryBin();
    keepSynthesisPhases();
    if (!m_referenceAnalysedOnly)
        rotateSpectrum(0);
    keepReferencePhases();
}

void CPhaseVocoderCore::keepReferencePhases()
{
    const bool whole = m_guidance.onset.leavesOut();
    m_phasedBins = phasedBins();
    copyFloats(m_referencePhase, whole ? m_wholePhase.data() : m_phase.data(), m_phasedBins);
    m_phaseSource = whole ? m_wholeSpectrum.data() : m_channel[0].spectrum.data();
}

// A raised band limit takes the last frame's phases above the old limit from
// its spectrum, which no transform of this frame has overwritten yet.
void CPhaseVocoderCore::completeReferencePhases()
{
    if (m_maxBin <= m_phasedBins)
        return;
    vnlfFunctionTable.vnlfPhase(m_wholePhase, m_phaseSource, m_maxBin);
    copyFloats(m_referencePhase + m_phasedBins, m_wholePhase + m_phasedBins, m_maxBin - m_phasedBins);
    m_phasedBins = m_maxBin;
}

void CPhaseVocoderCore::measureReferencePhases()
{
    const auto& fn = vnlfFunctionTable;
    // The oldest array is reused for the new magnitudes.
    std::swap(m_olderMagnitude, m_previousMagnitude);
    std::swap(m_previousMagnitude, m_magnitude);
    fn.vnlfMagnitude(m_magnitude, m_channel[0].spectrum, m_halfLength);
    fn.vnlfPhase(m_phase, m_channel[0].spectrum, phasedBins());
    measureEdges(0);
    // Deviation from each bin's centre frequency, wrapped, then added back.
    copyFloats(m_advance, m_phase, m_maxBin);
    fn.vnlfSub(m_advance, m_referencePhase, m_maxBin);
    fn.vnlfSub(m_advance, m_expectedAdvance, m_maxBin);
    fn.vnlfWrapPhase(m_advance, m_advance, m_maxBin);
    fn.vnlfAdd(m_advance, m_expectedAdvance, m_maxBin);
    if (m_maxBin > 0)
        m_advance[0] = 0.0f;
}

// DC and Nyquist of the channel in hand, which its synthesis reads back.
void CPhaseVocoderCore::measureEdges(int c)
{
    const float* spectrum = m_channel[c].spectrum;
    const int g = m_halfLength;
    // DC and Nyquist are real: their sign is their phase. NaN counts as negative.
    m_phase[0] = !(spectrum[0] >= 0.0f) ? kPi : 0.0f;
    m_phase[g] = !(spectrum[1] >= 0.0f) ? kPi : 0.0f;
    m_magnitude[0] = std::fabs(spectrum[0]) * 0.5f;
    m_magnitude[g] = std::fabs(spectrum[1]) * 0.5f;
}

void CPhaseVocoderCore::pickPeaksAndGuide()
{
    CPhaseVocoderPeaks picker(m_regionPeak, m_peaks, m_peakScratch, m_fftLength);
    const int byFrequency = picker.pick(m_magnitude, m_advance, m_inputHop, m_maxBin);
    m_guide.guide(m_guidance, m_window, m_channel[0].analysisFrame.data(), m_fftSize, m_inputHop, m_ratio,
                  byFrequency);
    m_peakCount = m_guidance.peaksByMagnitude ? picker.pickByMagnitude(m_magnitude, m_maxBin) : byFrequency;
    ++m_frameCount;
}

void CPhaseVocoderCore::decideRestarts()
{
    using Restart = FrameGuidance::Restart;
    const bool againstLast = m_guidance.comparison != FrameGuidance::Comparison::frameBeforeLast;
    const float* compare = againstLast ? m_previousMagnitude : m_olderMagnitude;
    for (int j = 0; j < m_peakCount; ++j)
    {
        if (measuresDc(m_peaks[j]))
            m_restart[j] = Restart::measuresDc;
        else
            m_restart[j] = regionChange(j, compare) > kResetChange ? Restart::energyRose : Restart::none;
    }
}

bool CPhaseVocoderCore::measuresDc(int bin) const
{
    return m_halfLength > 1 && std::fabs(m_advance[bin]) < 0.5f * m_expectedAdvance[1];
}

// How far the region's magnitudes changed, relative to what it held.
float CPhaseVocoderCore::regionChange(int j, const float* compare) const
{
    const int peak = m_peaks[j];
    float change = 0.0f;
    float energy = 0.0f;
    // Region assignments exist only below the band limit.
    for (int bin = m_peaks[std::max(j - 1, 0)]; bin < m_maxBin && m_regionPeak[bin] <= peak; ++bin)
    {
        const float d = std::fabs(m_magnitude[bin] - compare[bin]);
        if (d > kChangeFloor)
        {
            change += d * d;
            energy += compare[bin] * compare[bin];
        }
    }
    return change / (energy + kEnergyFloor);
}

void CPhaseVocoderCore::lockReferencePeaks()
{
    const float ratio = m_guidance.propagationRatio;
    const float* synthesisPhase = m_referenceSynthesisPhase;
    for (int j = 0; j < m_peakCount; ++j)
    {
        const int k = m_peaks[j];
        float peakPhase = 0.0f;
        if (m_restart[j] == FrameGuidance::Restart::none)
        {
            peakPhase = wrapPhase(ratio * m_advance[k] + synthesisPhase[k] + spanCorrection(k));
            if (m_guidance.drawsToAnalysisPhases)
                peakPhase = towardAnalysisPhase(k, peakPhase);
        }
        else
        {
            m_advance[k] = wrapPhase(m_phase[k] - synthesisPhase[k] - m_expectedAdvance[k]) + m_expectedAdvance[k];
            peakPhase = wrapPhase(m_advance[k] + synthesisPhase[k]);
        }
        turnTo(k, peakPhase);
    }
}

// Every bin is its own peak and takes its analysis phase, delayed by the
// onset's shift: the frame passes the onset as it came, at its mapped place,
// and the frames after it propagate from there. The frame before saw none of
// the onset, so no bin's advance tells its frequency; a partial's top bin,
// from which its next frame propagates, is delayed at the partial's frequency
// that the magnitudes around it show, every other bin at its centre's.
void CPhaseVocoderCore::restartOnOnset()
{
    const double shift = static_cast<double>(m_guidance.onset.shift);
    for (int k = 1; k < m_maxBin; ++k)
    {
        const double frequency = static_cast<double>(kTwoPi) * k / m_fftLength + partialOffset(k);
        turnTo(k, wrapPhase(m_phase[k] - static_cast<float>(std::fmod(frequency * shift, 2.0 * M_PI))));
    }
}

// A partial's offset from the centre of its top bin; 0 for any other bin.
double CPhaseVocoderCore::partialOffset(int bin) const
{
    const float centre = m_magnitude[bin];
    if (!(centre > m_magnitude[bin - 1] && centre > m_magnitude[bin + 1]))
        return 0.0;
    const double curvature = std::log(static_cast<double>(m_magnitude[bin - 1]) * m_magnitude[bin + 1]) -
                             2.0 * std::log(static_cast<double>(centre));
    return curvature < kPartialCurvature ? binOffset(bin) : 0.0;
}

// Locked to its regions' peaks, an onset's broadband frame would turn each
// region as a whole and smear the onset over the window; every bin carries
// its own phase on instead right after the restart.
void CPhaseVocoderCore::propagateEveryBin()
{
    const float ratio = m_guidance.propagationRatio;
    for (int k = 1; k < m_maxBin; ++k)
        turnTo(k, wrapPhase(ratio * m_advance[k] + m_referenceSynthesisPhase[k] + spanCorrection(k)));
}

void CPhaseVocoderCore::turnTo(int bin, float peakPhase)
{
    m_rotation[bin] = peakPhase - m_phase[bin];
    setTurn(bin, m_rotation[bin]);
}

// Unstretched, a propagated phase keeps whatever offset from the analysis
// phase earlier stretches left it, and the output is a phase-shifted copy of
// the input. The offset is taken back a little each frame, little enough that
// the overlapping frames stay coherent, until the frames are the analysis
// frames again, as from a fresh start.
float CPhaseVocoderCore::towardAnalysisPhase(int bin, float propagated) const
{
    const float offset = wrapPhase(propagated - m_phase[bin]);
    return m_phase[bin] + (offset - std::clamp(offset, -kPhaseReturnStep, kPhaseReturnStep));
}

// A frame only partly filled by a note measures its partials' phases with a
// bias, and the stretch would scale the bias's change from frame to frame
// along with the true advance: the note's first and last frames would then be
// resynthesised out of step with the rest, audibly off pitch while the window
// fills. Keeps the bias's change at its own size instead.
float CPhaseVocoderCore::spanCorrection(int bin) const
{
    if (!m_guidance.correctsSpanBias)
        return 0.0f;
    const double change = m_guide.spanBiasChange(binOffset(bin));
    return static_cast<float>((1.0 - static_cast<double>(m_guidance.propagationRatio)) * change);
}

// The partial's offset from the bin centre, radians per sample, from the
// magnitudes around its peak: they stay symmetric about the partial however
// the window is cut, where its phases do not. A peak at bin 0 measures DC and
// restarts, so every peak here has a bin below it.
double CPhaseVocoderCore::binOffset(int bin) const
{
    const float below = m_magnitude[bin - 1];
    const float centre = m_magnitude[bin];
    const float above = m_magnitude[bin + 1];
    if (!(below > 0.0f && centre > 0.0f && above > 0.0f))
        return 0.0;
    const double a = std::log(static_cast<double>(below));
    const double b = std::log(static_cast<double>(centre));
    const double c = std::log(static_cast<double>(above));
    const double curvature = a - 2.0 * b + c;
    if (!(curvature < 0.0))
        return 0.0;
    const double bins = std::clamp(0.5 * (a - c) / curvature, -1.0, 1.0);
    return static_cast<double>(kTwoPi) * bins / static_cast<double>(m_fftLength);
}

// Every other channel turns each region by the very rotation the reference
// turned it by: the channels keep their phase differences at every bin, and
// since the rotation is the same linear map for all, any mix of channels
// comes out as the mix of their outputs (a stereo pair as mid and side, or
// among silent channels, as it does alone).
void CPhaseVocoderCore::followReference(int c)
{
    if (m_channel[c].skipped)
        return;
    measureEdges(c);
    rotateSpectrum(c);
}

void CPhaseVocoderCore::setTurn(int bin, float rotation)
{
    m_rotationCos[bin] = std::cos(rotation);
    m_rotationSin[bin] = std::sin(rotation);
}

// The synthesis phase is accumulated frame after frame: a non-finite frame
// restarts it instead of staying in it for good.
void CPhaseVocoderCore::keepSynthesisPhases()
{
    for (int k = 1; k < m_maxBin; ++k)
    {
        const float phase = m_rotation[regionOf(k)] + m_phase[k];
        m_referenceSynthesisPhase[k] = std::isfinite(phase) ? phase : 0.0f;
    }
}

void CPhaseVocoderCore::rotateSpectrum(int c)
{
    const float* spectrum = m_channel[c].spectrum;
    float* synth = m_channel[c].synthSpectrum;
    const int g = m_halfLength;
    for (int k = 1; k < m_maxBin; ++k)
    {
        const int r = regionOf(k);
        const float re = spectrum[2 * k];
        const float im = spectrum[2 * k + 1];
        synth[2 * k] = m_rotationCos[r] * re - m_rotationSin[r] * im;
        synth[2 * k + 1] = m_rotationCos[r] * im + m_rotationSin[r] * re;
    }
    // Entries above the band stay zero from one frame to the next: only a
    // lowered band limit has entries to clear.
    const int silentFrom = 2 * std::max(m_maxBin, 1);
    if (silentFrom < m_channel[c].silentFrom)
        vnlfFunctionTable.vnlfSetZero(synth + silentFrom, m_channel[c].silentFrom - silentFrom);
    m_channel[c].silentFrom = silentFrom;
    // DC and Nyquist keep their analysed value, sign included; Nyquist lies
    // above any band limit.
    synth[0] = 2.0f * m_magnitude[0] * std::cos(m_phase[0]);
    synth[1] = m_maxBin >= g ? 2.0f * m_magnitude[g] * std::cos(m_phase[g]) : 0.0f;
}

void CPhaseVocoderCore::synthesiseChannels(float* const* output)
{
    advanceOverlapEnergy();
    for (int c = m_referenceAnalysedOnly ? 1 : 0; c < m_channels; ++c)
    {
        if (m_channel[c].skipped)
            passOverlap(c, output[c]);
        else
            synthesise(c, output[c]);
    }
}

// A skipped hop puts out its empty overlap times the gain.
void CPhaseVocoderCore::passOverlap(int c, float* output)
{
    copyFloats(output, m_channel[c].overlap.data(), m_outputHop);
    vnlfFunctionTable.vnlfMul(output, m_outputGain, m_outputHop);
}

void CPhaseVocoderCore::synthesise(int c, float* output)
{
    const auto& fn = vnlfFunctionTable;
    const int n = m_fftSize;
    const int half = n / 2;
    CSlidingBlock& block = m_channel[c].overlap;
    float* overlap = block.data();
    float* tail = m_work + m_fftLength - half;
    m_fft->inverse(m_work, m_channel[c].synthSpectrum);
    fn.vnlfMul(tail, m_synthesisWindow, half);
    fn.vnlfMul(m_work, m_synthesisWindow + half, half);
    zeroFrameSpan(m_guidance.onset.cutFrom, m_guidance.onset.cutTo);
    fn.vnlfAdd(overlap, tail, half);
    fn.vnlfAdd(overlap + half, m_work, half);
    copyFloats(output, overlap, m_outputHop);
    fn.vnlfMul(output, m_outputGain, m_outputHop);
    block.advance(m_outputHop);
    overlap = block.data();
    fn.vnlfSetZero(overlap + n - m_outputHop, m_outputHop);
    m_channel[c].quiet = isPositiveZero(m_channel[c].analysisFrame.data(), n) && isPositiveZero(overlap, n - m_outputHop);
}

VnlStatus CPhaseVocoderCore::reset()
{
    const auto& fn = vnlfFunctionTable;
    const int g = m_halfLength;
    m_guide.reset();
    m_guidance = FrameGuidance{};
    m_maxBin = g;
    for (int c = 0; c < m_channels; ++c)
    {
        Channel& ch = m_channel[c];
        ch.analysisFrame.clear();
        fn.vnlfSetZero(ch.spectrum, m_fftLength);
        fn.vnlfSetZero(ch.synthSpectrum, m_fftLength);
        ch.overlap.clear();
        ch.quiet = true;
        ch.skipped = false;
        ch.silentFrom = 2;
    }
    for (int* indices : {m_peaks.data(), m_regionPeak.data(), m_peakScratch.data()})
        std::memset(indices, 0, static_cast<std::size_t>(g) * sizeof(int));
    for (const CTArray<float>* buffer : {&m_magnitude, &m_previousMagnitude, &m_olderMagnitude, &m_phase})
        fn.vnlfSetZero(*buffer, g + 1);
    for (const CTArray<float>* buffer :
         {&m_referencePhase, &m_referenceSynthesisPhase, &m_rotation, &m_rotationCos, &m_rotationSin, &m_advance})
        fn.vnlfSetZero(*buffer, g);
    std::fill_n(m_restart.data(), g, FrameGuidance::Restart::none);
    m_phasedBins = g;
    m_phaseSource = m_channel[0].spectrum;
    fn.vnlfSetZero(m_work, m_fftLength);
    primeOverlapEnergy();
    return kStatusOk;
}

VnlStatus createPhaseVocoderCore(CPhaseVocoderCore** out)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    void* block = vnlfMemAlloc(static_cast<int>(sizeof(CPhaseVocoderCore)), kVnlfObjectAlignment);
    if (block == nullptr)
        throw std::bad_alloc();
    *out = new (block) CPhaseVocoderCore();
    return kStatusOk;
}

void destroyPhaseVocoderCore(CPhaseVocoderCore* core)
{
    if (core == nullptr)
        return;
    core->~CPhaseVocoderCore();
    vnlfMemFree(core);
}
