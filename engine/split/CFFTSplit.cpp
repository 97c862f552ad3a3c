#include "engine/split/CFFTSplit.h"

#include "engine/PositiveZeros.h"
#include "engine/PowerOfTwo.h"
#include "engine/onsets/COnsetDetector.h"
#include "engine/split/CSpectralEnvelope.h"
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr int kMinEnvelopeOrder = 16;
constexpr int kDefaultEnvelopeOrder = 128;
constexpr int kDefaultCapacityInFrames = 32;
constexpr long long kMaxCapacity = INT_MAX / static_cast<long long>(sizeof(float));
constexpr float kPi = 3.1415927f;
constexpr float kMeasureSumStart = 1.0e-24f;
// Compresses the centroid: a centroid at half the cutoff bin already splits
// at the cutoff bin.
constexpr float kSplitExponent = 0.3f;
// The smallest float not below 1e-12: a float's magnitude is below one exactly
// when it is below the other, and the comparison stays in float lanes.
constexpr float kHighBandFloor = 0x1.19799ap-40f;
static_assert(static_cast<double>(kHighBandFloor) >= 1.0e-12 && static_cast<double>(0x1.197998p-40f) < 1.0e-12,
              "the floor is the float next above 1e-12");
constexpr int kMaxRampBins = 8;

bool isValidFrameSize(int frameSize)
{
    return frameSize >= 4 && isPowerOfTwo(frameSize);
}
} // namespace

CFFTSplit::CFFTSplit(int sampleRate, int channels, float cutoffHz, int frameSize, int capacity)
    : m_sampleRate(static_cast<float>(sampleRate))
    , m_channels(channels)
    , m_inputFill(frameSize / 2)
    , m_bufferStart(-frameSize / 2)
    , m_maxFrames(capacity)
    , m_frameSize(frameSize)
    , m_hop(frameSize / 2)
{
    vnlfInit(-1);
    setCutoffFrequency(cutoffHz);
    if (!allocateBuffers())
    {
        setConstructionFailed();
        return;
    }
    computeWindows();
    setWarpFactor(1.0f);
    std::fill_n(m_quiet, m_channels, true);
    setEnvelopeOrder(kDefaultEnvelopeOrder);
}

CFFTSplit::~CFFTSplit()
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    if (m_spectralEnvelope != nullptr)
        destroyObject(&m_spectralEnvelope);
    if (m_fft != nullptr)
        table.vnlfDestroyFFT(&m_fft);
}

bool CFFTSplit::allocateBuffers()
{
    for (int c = 0; c < m_channels; ++c)
    {
        if (!m_input[c].allocate(m_maxFrames) || !m_lowBand[c].allocate(m_frameSize) ||
            !m_highBand[c].allocate(m_frameSize))
            return false;
    }
    // The frame has room for the two floats an inverse reading it in place needs.
    if (!m_frame.allocate(m_frameSize + 2))
        return false;
    for (CTArray<float>* buffer : {&m_work, &m_envelope, &m_window, &m_passGain})
        if (!buffer->allocate(m_frameSize))
            return false;
    if (!m_warpSource.allocate(m_frameSize / 2))
        return false;
    return vnlfFunctionTable.vnlfCreateFFT(&m_fft, m_frameSize, 1, kWindowRect) == kStatusOk &&
           createSpectralEnvelope(&m_spectralEnvelope, m_frameSize) == kStatusOk;
}

// sin(pi j/N)/sqrt(N) on analysis and synthesis: with a hop of N/2 and the
// inverse transform's factor N the overlap-add has gain 1.
void CFFTSplit::computeWindows()
{
    const float inverseSize = 1.0f / static_cast<float>(m_frameSize);
    const float scale = std::sqrt(inverseSize);
    for (int j = 0; j < m_frameSize; ++j)
    {
        m_window[j] = std::sin(static_cast<float>(j) * kPi * inverseSize) * scale;
        m_passGain[j] = m_window[j] * m_window[j] * static_cast<float>(m_frameSize);
    }
}

int CFFTSplit::process(float** in, float** lowOut, float** highOut, int frames, float offset)
{
    if (in == nullptr)
    {
        m_inputFill += m_hop;
        return processCompleteFrames(lowOut, highOut, 0);
    }
    // Input beyond the buffers' capacity is taken in pieces, each processed
    // before the next is appended, so nothing is lost or overrun.
    const int total = std::max(frames, 0);
    int appended = 0;
    int written = 0;
    do
    {
        const int piece = std::min(total - appended, m_maxFrames - m_inputFill);
        appendInput(in, appended, piece, offset);
        appended += piece;
        written = processCompleteFrames(lowOut, highOut, written);
    } while (appended < total);
    return written;
}

void CFFTSplit::appendInput(float** in, int start, int frames, float offset)
{
    for (int c = 0; c < m_channels; ++c)
    {
        const float* source = in[c] + start;
        float* destination = m_input[c] + m_inputFill;
        for (int i = 0; i < frames; ++i)
            destination[i] = source[i] + offset;
    }
    m_inputFill += frames;
}

int CFFTSplit::processCompleteFrames(float** lowOut, float** highOut, int written)
{
    int start = 0;
    while (m_inputFill - start >= m_frameSize)
    {
        m_frameStart = m_bufferStart + start;
        for (int c = 0; c < m_channels; ++c)
            runFrame(c, m_input[c] + start, lowOut[c] + written, highOut[c] + written);
        start += m_hop;
        written += m_hop;
    }
    consumeInput(start);
    return written;
}

// A silent frame over silent overlap-add buffers adds nothing to them and
// hands out a hop of +0.0 in both bands.
void CFFTSplit::runFrame(int channel, const float* input, float* lowOut, float* highOut)
{
    const bool silentInput = silentFrame(channel, input);
    if (silentInput && m_quiet[channel])
    {
        m_lastSplitBin = splitBinFor(kMeasureSumStart, kMeasureSumStart);
        vnlfFunctionTable.vnlfSetZero(lowOut, m_hop);
        vnlfFunctionTable.vnlfSetZero(highOut, m_hop);
        return;
    }
    processFrame(channel, input);
    emitHop(channel, lowOut, highOut);
    m_quiet[channel] = silentInput && isPositiveZero(m_lowBand[channel], m_hop) &&
                       isPositiveZero(m_highBand[channel], m_hop);
}

// A frame's first half is the previous frame's second half: when that was
// +0.0, only the second half is scanned.
bool CFFTSplit::silentFrame(int channel, const float* input)
{
    const bool silentTail = isPositiveZero(input + m_hop, m_frameSize - m_hop);
    const bool silent = silentTail && (m_tailSilent[channel] || isPositiveZero(input, m_hop));
    m_tailSilent[channel] = silentTail;
    return silent;
}

// Keeps the zero tail behind the fill level, so that advancing it appends
// silence.
void CFFTSplit::consumeInput(int frames)
{
    if (frames == 0)
        return;
    const int remaining = m_inputFill - frames;
    m_bufferStart += frames;
    for (int c = 0; c < m_channels; ++c)
    {
        std::copy_n(m_input[c] + frames, remaining, m_input[c].data());
        vnlfFunctionTable.vnlfSetZero(m_input[c] + remaining, frames);
    }
    m_inputFill = remaining;
}

void CFFTSplit::processFrame(int channel, const float* input)
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    std::copy_n(input, m_frameSize, m_frame.data());
    table.vnlfMul(m_frame, m_window, m_frameSize);
    m_fft->forward(m_frame, m_frame);
    m_lastSplitBin = measureSplitBin();

    // The full signal goes through the overlap-add in either case, so that a
    // change of the formant factor crossfades over one frame.
    if (m_formantFactor == 1.0f)
    {
        table.vnlfMulAdd(m_lowBand[channel], input, m_passGain, m_frameSize);
    }
    else
    {
        warpFrame();
        m_fft->inverse(m_work, m_frame);
        const int onset = hitInFrame();
        if (onset > 0)
            unwarpAhead(input, onset);
        table.vnlfMul(m_work, m_window, m_frameSize);
        table.vnlfAdd(m_lowBand[channel], m_work, m_frameSize);
    }

    clearBelow(m_lastSplitBin);
    // The spectrum is not needed again: read in place, it need not be copied.
    m_fft->inverseConsuming(m_work, m_frame);
    for (int j = 0; j < m_frameSize; ++j)
    {
        const float value = m_work[j];
        m_frame[j] = std::fabs(value) < kHighBandFloor ? 0.0f : value;
    }
    table.vnlfMul(m_frame, m_window, m_frameSize);
    table.vnlfAdd(m_highBand[channel], m_frame, m_frameSize);
    table.vnlfSub(m_lowBand[channel], m_highBand[channel], m_hop);
}

// Whitens the frame by its envelope and applies the envelope read at bin
// k × factor: a factor above 1 moves the formants down, below 1 up. The bins
// below warpStart keep their own envelope; sources at or above N/2 give 0.
void CFFTSplit::warpFrame()
{
    m_spectralEnvelope->compute(m_work, m_envelope);
    vnlfFunctionTable.vnlfDiv(m_frame, m_envelope, m_frameSize);
    const int bins = m_frameSize / 2;
    const int unwarped = std::min(m_warpStart, bins);
    for (int k = 0; k < unwarped; ++k)
    {
        m_frame[2 * k] *= m_envelope[2 * k];
        m_frame[2 * k + 1] *= m_envelope[2 * k];
    }
    for (int k = unwarped; k < bins; ++k)
    {
        const int source = m_warpSource[k];
        const float gain = source >= 0 ? m_envelope[2 * source] : 0.0f;
        m_frame[2 * k] *= gain;
        m_frame[2 * k + 1] *= gain;
    }
}

// Where in the frame a hit starts, or -1. The frame ends at the newest
// input: a rise still being judged there counts, since a hit would leak back
// over the whole frame. A hit at the frame's first sample, or one that starts
// the stream, has nothing ahead of it.
int CFFTSplit::hitInFrame() const
{
    if (m_onsets == nullptr)
        return -1;
    const std::int64_t from = std::max<std::int64_t>(m_frameStart + 1, 1);
    const std::int64_t hit = m_onsets->firstHit(from, m_frameStart + m_frameSize, true);
    return hit < 0 ? -1 : static_cast<int>(hit - m_frameStart);
}

// The envelope ratio filters the whole frame at once, so a hit late in it
// leaks back to its start. Up to the hit's first loud sample the frame is
// left unwarped: a crossfade there would still carry the filtered hit ahead
// of itself, and the step from the unwarped to the warped signal lies under
// the hit. The spectrum is taken again for the band split.
void CFFTSplit::unwarpAhead(const float* input, int onset)
{
    const float size = static_cast<float>(m_frameSize);
    for (int j = 0; j < onset; ++j)
        m_work[j] = size * m_window[j] * input[j];
    m_fft->forward(m_frame, m_work);
    vnlfFunctionTable.vnlfMulScalar(m_frame, 1.0f / size, m_frameSize);
}

// Bin k reads the envelope at k × factor, rounded.
void CFFTSplit::setWarpFactor(float factor)
{
    m_formantFactor = factor;
    const int bins = m_frameSize / 2;
    for (int k = 0; k < bins; ++k)
    {
        const float source = std::floor(static_cast<float>(k) * factor + 0.5f);
        m_warpSource[k] = source < static_cast<float>(bins) ? static_cast<int>(source) : -1;
    }
}

void CFFTSplit::emitHop(int channel, float* lowOut, float* highOut)
{
    emitBand(m_lowBand[channel], lowOut);
    emitBand(m_highBand[channel], highOut);
}

// Hands out the completed hop and moves the overlap-add buffer on by one hop.
void CFFTSplit::emitBand(float* band, float* out) const
{
    std::copy_n(band, m_hop, out);
    std::copy_n(band + m_hop, m_hop, band);
    vnlfFunctionTable.vnlfSetZero(band + m_hop, m_hop);
}

// cutoffBin × (2 × centroid / cutoffBin)^0.3, rounded up, within 0 ..
// cutoffBin; also leaves each bin's magnitude in work for the envelope.
int CFFTSplit::measureSplitBin()
{
    float power = kMeasureSumStart;
    float weighted = kMeasureSumStart;
    // Taken once: the square root's error path is a call, after which a
    // member's pointer would be loaded again.
    float* const magnitude = m_work;
    // 2k counted in float, exactly: below 2^24 every step of 2 is.
    float twiceK = 0.0f;
    for (int k = 0; k < m_frameSize / 2; ++k, twiceK += 2.0f)
    {
        const float p = m_frame[2 * k] * m_frame[2 * k] + m_frame[2 * k + 1] * m_frame[2 * k + 1];
        magnitude[k] = std::sqrt(p);
        power += p;
        weighted += twiceK * p;
    }
    return splitBinFor(power, weighted);
}

int CFFTSplit::splitBinFor(float power, float weighted) const
{
    if (m_cutoffBin <= 0)
        return 0;
    const float cutoff = static_cast<float>(m_cutoffBin);
    const float bin = std::ceil(std::pow((weighted / power) / cutoff, kSplitExponent) * cutoff);
    if (!(bin > 0.0f))
        return 0;
    return bin < cutoff ? static_cast<int>(bin) : m_cutoffBin;
}

// Zeroes the bins below bin, DC and Nyquist included, with a linear ramp over
// the last ramp bins; ramp entries that would fall below the array fall on DC.
void CFFTSplit::clearBelow(int bin)
{
    const int rampBins = std::min(m_frameSize / 128, kMaxRampBins);
    const int rampStart = bin - rampBins;
    if (rampStart > 0)
        vnlfFunctionTable.vnlfSetZero(m_frame, 2 * rampStart);
    for (int j = 0; j < rampBins; ++j)
    {
        const float gain = static_cast<float>(j) / static_cast<float>(rampBins);
        const int entry = 2 * (rampStart + j);
        m_frame[std::max(entry, 0)] *= gain;
        m_frame[std::max(entry + 1, 0)] *= gain;
    }
}

void CFFTSplit::reset()
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    for (int c = 0; c < m_channels; ++c)
    {
        table.vnlfSetZero(m_input[c], m_maxFrames);
        table.vnlfSetZero(m_lowBand[c], m_frameSize);
        table.vnlfSetZero(m_highBand[c], m_frameSize);
    }
    table.vnlfSetZero(m_frame, m_frameSize);
    std::fill_n(m_quiet, m_channels, true);
    std::fill_n(m_tailSilent, m_channels, false);
    m_inputFill = m_hop;
    m_bufferStart = -m_hop;
    setWarpFactor(1.0f);
}

void CFFTSplit::setFormantFactor(float factor)
{
    if (std::isfinite(factor) && factor > 0.0f && factor != m_formantFactor)
        setWarpFactor(factor);
}

void CFFTSplit::setEnvelopeOrder(int order)
{
    m_envelopeOrder = std::min(std::max(order, kMinEnvelopeOrder), m_frameSize / 4);
    m_spectralEnvelope->setOrder(m_envelopeOrder);
    m_warpStart = m_frameSize / m_envelopeOrder;
}

void CFFTSplit::setCutoffFrequency(float hz)
{
    const float bin = std::floor(static_cast<float>(m_frameSize) * hz / m_sampleRate);
    const int bins = m_frameSize / 2;
    if (!(bin > 0.0f))
        m_cutoffBin = 0;
    else
        m_cutoffBin = bin < static_cast<float>(bins) ? static_cast<int>(bin) : bins;
}

VnlStatus createFFTSplit(CFFTSplit** out, int sampleRate, int channels, float cutoffHz, int frameSize, int maxFrames)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (static_cast<float>(sampleRate) < kMinEngineSampleRate)
        return kStatusInvalidSampleRate;
    if (channels <= 0 || channels > kMaxEngineChannels)
        return kStatusInvalidChannelCount;
    if (!isValidFrameSize(frameSize) || maxFrames < 0)
        return kStatusInvalidArgument;
    const long long requested = maxFrames == 0 ? static_cast<long long>(kDefaultCapacityInFrames) * frameSize : maxFrames;
    const long long capacity = std::max(requested, 2LL * frameSize);
    if (capacity > kMaxCapacity)
        return kStatusOutOfMemory;
    return vnlfMakeObject<CFFTSplit>(out, sampleRate, channels, cutoffHz, frameSize, static_cast<int>(capacity));
}
