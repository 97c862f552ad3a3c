#include "engine/orchestrator/ClumoraProDirect.h"

#include "engine/RateBand.h"
#include "engine/orchestrator/ChannelInterleave.h"
#include "engine/marks/CPitchMarks.h"
#include "engine/psola_analysis/CPSOLAAnalysisIf.h"
#include "engine/psola_synthesis/CPSOLASynthesisIf.h"
#include "engine/pvoc/CLumoraMC.h"
#include "engine/resample/CResampleBase.h"
#include "engine/split/CFFTSplit.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
constexpr int kMarkCapacity = 2048;
// The list is trimmed by this many marks once it holds twice as many and the
// synthesis has moved past them.
constexpr int kMarkTrim = 128;
constexpr int kResamplerQuality = 3;
constexpr int kMinWorkFrames = 32768;
constexpr float kOnsetThreshold = 0.7f;
// Factors beyond these would overrun the work buffers or the integer frame
// counts derived from them.
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 10.0f;
constexpr float kMaxStretch = 10.0f;

int baseBlockFor(float sampleRate)
{
    return 1024 * rateBand(sampleRate);
}

std::size_t frameOffset(int frames, int channels)
{
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
}

void pointAt(float* const* buffers, int channels, int offset, float** out)
{
    for (int c = 0; c < channels; ++c)
        out[c] = buffers[c] + offset;
}

bool acceptableFactors(float stretch, float pitch)
{
    return std::isfinite(stretch) && std::isfinite(pitch) && stretch > 0.0f && stretch <= kMaxStretch &&
           pitch >= kMinPitch && pitch <= kMaxPitch;
}
} // namespace

ClumoraProDirect::ClumoraProDirect(int channels, float sampleRate)
    : m_sampleRate(sampleRate),
      m_channels(channels),
      m_frameSize(baseBlockFor(sampleRate) / 2),
      m_hop(baseBlockFor(sampleRate) / 32),
      m_leadTailCapacity(baseBlockFor(sampleRate) / 32 + 64),
      m_timeLine(static_cast<float>(2 * m_frameSize), 1.5)
{
}

ClumoraProDirect::~ClumoraProDirect()
{
    // The stages that read the mark list go before it.
    destroyObject(&m_analysis);
    destroyObject(&m_synthesis);
    destroyObject(&m_marks);
    destroyObject(&m_core);
    destroyObject(&m_split);
    destroyResampler(&m_resampler);
}

VnlStatus ClumoraProDirect::initialise()
{
    const int h = m_frameSize;
    if (createCore() != kStatusOk)
        return kStatusOutOfMemory;
    // The hops of the smallest product size the work buffers below.
    float smallestProduct = 0.1f;
    m_core->setFactorsKeepPitch(&smallestProduct, 1.0f, false);
    if (createMarks() != kStatusOk)
        return kStatusOutOfMemory;
    const int level = vnlfGetLevel();
    m_resamplerFlag = (level == kLevelSSE || level == kLevelSSE2 || level == kLevelSSE3) ? kResamplerVectorFlag : 0;
    if (makeResampler(5 * h) != kStatusOk)
        return kStatusOutOfMemory;

    m_blockFrames = inputFramesFor(h);
    // Room for a synthesis read position up to half an input hop ahead of the core.
    const int readLead = m_core->getInputHop() / (m_sampleRate < 32000.0f ? 4 : 2);
    const int need = m_core->setOutputFrames(readLead + m_blockFrames);
    m_maxFrames = std::max(kMinWorkFrames, static_cast<int>(std::floor(1.5f * static_cast<float>(need))));
    m_maxFrames = std::max(m_maxFrames, getMaxFramesNeededForFactors(0.025f, 4.0f) + h);

    if (createPSOLAAnalysis(&m_analysis, m_marks, m_sampleRate, kEngineWindowMode, m_channels, kTrackerOff,
                            kCorrelationKind, m_maxFrames) != kStatusOk ||
        createSynthesis() != kStatusOk)
        return kStatusOutOfMemory;
    destroyResampler(&m_resampler);
    if (makeResampler(m_maxFrames) != kStatusOk)
        return kStatusOutOfMemory;
    if (createFFTSplit(&m_split, static_cast<int>(m_sampleRate), m_channels, m_cutoffHz, h, m_maxFrames) != kStatusOk)
        return kStatusOutOfMemory;
    m_core->reset();
    m_core->setCutoffFrequency(m_cutoffHz);
    if (allocateBuffers() != kStatusOk)
        return kStatusOutOfMemory;

    m_formantFactor = 1.0f;
    m_envelopeOrder = 128;
    m_product = 1.0f;
    m_pitch = 1.0f;
    setFactorsKeepPitch(&m_product, 1.0f, false);
    reset();
    return kStatusOk;
}

VnlStatus ClumoraProDirect::createCore()
{
    m_core = new CLumoraMC(m_hop, m_channels, m_sampleRate, CLumoraMC::kHalfHopMode);
    if (m_core == nullptr)
        return kStatusOutOfMemory;
    return m_core->initialise();
}

VnlStatus ClumoraProDirect::createMarks()
{
    const VnlStatus status = createPitchMarks(&m_marks);
    if (status != kStatusOk)
        return status;
    return m_marks->allocate(kMarkCapacity);
}

VnlStatus ClumoraProDirect::createSynthesis()
{
    const VnlStatus status = createPSOLASynthesis(&m_synthesis, m_marks, m_hop, m_channels, m_maxFrames);
    if (status != kStatusOk)
        return status;
    m_synthesis->setIntegerPlacement(1);
    m_synthesis->setOnsetThreshold(kOnsetThreshold);
    return kStatusOk;
}

VnlStatus ClumoraProDirect::makeResampler(int maxFrames)
{
    return createResampler(&m_resampler, kResamplerQuality, maxFrames, m_channels, kResampleFloat, m_resamplerFlag);
}

VnlStatus ClumoraProDirect::allocateBuffers()
{
    for (CTBuffer<float>* buffer : {&m_lowBand, &m_highBand, &m_leadCore, &m_leftover})
        if (!buffer->allocate(m_channels, m_maxFrames))
            return kStatusOutOfMemory;
    if (!m_leadTail.allocate(m_channels, m_leadTailCapacity))
        return kStatusOutOfMemory;
    const long long floats = static_cast<long long>(halfFrame() + 2 * m_maxFrames) * m_channels;
    if (floats > INT_MAX || !m_interleavedBlock.allocate(static_cast<int>(floats)))
        return kStatusOutOfMemory;
    m_interleaved = m_interleavedBlock + frameOffset(halfFrame(), m_channels);
    return kStatusOk;
}

// ---------------------------------------------------------------------------
// Frame counts

int ClumoraProDirect::hopsPerBlock() const
{
    return std::max(1, halfFrame() / m_core->getInputHop());
}

int ClumoraProDirect::leadHops() const
{
    return (m_core->fftSize() / m_core->getInputHop()) / 2;
}

int ClumoraProDirect::leadStepFrames() const
{
    const int frames = m_leadCoreIn == 0 ? leadHops() * m_core->getInputHop() : m_core->getInputHop();
    // Never beyond the band buffers.
    return std::max(0, std::min(frames, m_maxFrames - m_leadCoreIn));
}

int ClumoraProDirect::inputFramesFor(int outFrames) const
{
    return resampleInputFramesFor(m_resampler, outFrames, m_pitch, 1.0f);
}

int ClumoraProDirect::maxFramesNeeded() const
{
    return halfFrame() + 4 * m_frameSize;
}

int ClumoraProDirect::getMaxFramesNeeded()
{
    m_framesNeeded = maxFramesNeeded();
    return m_framesNeeded;
}

int ClumoraProDirect::getFramesNeeded()
{
    const int half = halfFrame();
    int n = 0;
    if (m_core->getReadOffset() >= 0)
    {
        n = std::max(half, m_core->getInputHop());
    }
    else
    {
        if (m_leadInPending)
            n = m_core->setOutputFrames(std::max(inputFramesFor(m_leadLength), m_leadLength));
        else
            n = std::max(half, m_core->setOutputFrames(m_core->plannedOutputFrames(hopsPerBlock())) + m_frameSize);
        const std::int64_t position = m_core->getPosition();
        n = static_cast<int>(std::max<std::int64_t>(n, std::min<std::int64_t>(position, INT_MAX / 2)));
    }
    n = std::max(1, n - m_leadFrames);
    m_framesNeeded = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(half)) * static_cast<float>(half));
    return m_framesNeeded;
}

int ClumoraProDirect::getNumSteps()
{
    if (!m_leadInPending)
        return 3;
    const int inputHop = m_core->getInputHop();
    return ((m_bandFrames - leadHops() * inputHop) * 2) / inputHop + 3;
}

int ClumoraProDirect::getLatency()
{
    const int delay = 2 * m_frameSize;
    return static_cast<int>(static_cast<float>(delay) / (m_timeLine.lags() ? m_timingPitch : m_pitch));
}

double ClumoraProDirect::getPosition()
{
    return static_cast<double>(m_core->getPosition()) + m_positionOffset;
}

// ---------------------------------------------------------------------------
// One block: push, steps, pull

VnlStatus ClumoraProDirect::pushInput(float** in, int frames)
{
    if (frames != m_framesNeeded || m_leftoverFrames + frames > m_maxFrames)
        return kStatusInvalidArgument;
    float** input = in;
    int count = frames;
    if (m_leftoverFrames > 0)
    {
        appendToLeftover(in, frames);
        input = m_leftover;
        count = m_leftoverFrames + frames;
    }
    // Room for what the split can emit: the frames plus the hop it holds back.
    if (m_stepFrames + count + halfFrame() + m_highBandLead > m_maxFrames)
        return kStatusInvalidArgument;
    m_leftoverFrames = 0;
    m_producedFrames = 0;
    m_step = Step::analysis;
    m_flushing = input == nullptr;

    const bool streamStart = m_blockCount == 0 && m_stepFrames == 0;
    pointAt(m_lowBand, m_channels, m_bandFrames, m_lowAt);
    pointAt(m_highBand, m_channels, m_stepFrames, m_highAt);
    const int produced = m_split->process(input, m_lowAt, m_highAt, count, 0.0f);
    m_bandFrames += produced;
    m_stepFrames += produced;
    if (streamStart)
        alignBandsAtStart();
    return kStatusOk;
}

void ClumoraProDirect::appendToLeftover(float** in, int frames)
{
    if (in == nullptr)
        return;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_leftover[c] + m_leftoverFrames, in[c], static_cast<std::size_t>(frames) * sizeof(float));
}

// The split's first hop belongs to the silence in front of the stream. The
// upper band starts m_highBandLead frames of silence later, so that the
// analysis has marks on that silence and the synthesis, which starts reading
// as far before the stream as the core's output does, meets the stream's
// first mark exactly where the core's output reaches it.
void ClumoraProDirect::alignBandsAtStart()
{
    const int dropped = std::min(halfFrame(), m_bandFrames);
    const int kept = m_bandFrames - dropped;
    const std::size_t bytes = static_cast<std::size_t>(kept) * sizeof(float);
    for (int c = 0; c < m_channels; ++c)
    {
        std::memmove(m_lowBand[c], m_lowBand[c] + dropped, bytes);
        std::memmove(m_highBand[c] + m_highBandLead, m_highBand[c] + dropped, bytes);
        vnlfFunctionTable.vnlfSetZero(m_highBand[c], m_highBandLead);
    }
    m_bandFrames = kept;
    m_stepFrames = kept + m_highBandLead;
}

int ClumoraProDirect::processStep()
{
    switch (m_step)
    {
    case Step::analysis:
        m_step = Step::stretch;
        return analysisStep();
    case Step::stretch:
    {
        // A lead-in that ran short of input sends the block back to the analysis.
        m_step = Step::synthesis;
        const int result = stretchStep();
        if (result < 0)
            m_step = Step::stretch;
        return result;
    }
    case Step::synthesis:
        m_step = Step::done;
        return synthesisStep();
    case Step::done:
        break;
    }
    return 0;
}

int ClumoraProDirect::pullOutput(float** out)
{
    deinterleaveChannels(m_interleaved, m_channels, m_producedFrames, out);
    if (m_leadInPending && m_leadLength <= m_producedFrames)
    {
        crossfadeLeadIn(out);
        m_leadInPending = false;
        m_leadFrames = 0;
        m_leadLength = 0;
        m_positionOffset = -m_pendingPositionOffset;
    }
    ++m_blockCount;
    m_outputOffset = 0;
    m_fresh = false;
    return m_producedFrames;
}

void ClumoraProDirect::crossfadeLeadIn(float** out) const
{
    const float length = static_cast<float>(m_leadLength);
    for (int c = 0; c < m_channels; ++c)
        for (int k = 0; k < m_leadLength; ++k)
            out[c][k] = (static_cast<float>(k) / length) * out[c][k] + m_leadTail[c][k];
}

int ClumoraProDirect::runBlock(float** in, int frames, float** out)
{
    if (pushInput(in, frames) != kStatusOk)
        return -1;
    for (int step = 0; step < getNumSteps(); ++step)
        if (processStep() < 0)
            return -1;
    return pullOutput(out);
}

// ---------------------------------------------------------------------------
// Steps

int ClumoraProDirect::analysisStep()
{
    if (m_leadInPending)
    {
        pointAt(m_highBand, m_channels, m_leadCoreIn, m_highAt);
        m_analysis->analyse(m_highAt, leadStepFrames());
    }
    else if (!m_analysisFlushed)
    {
        pointAt(m_highBand, m_channels, m_analysedFrames, m_highAt);
        m_analysis->analyse(m_highAt, m_stepFrames - m_analysedFrames);
    }
    trimMarks();
    return 0;
}

void ClumoraProDirect::trimMarks()
{
    const int count = m_marks->getCount();
    if (count > 2 * kMarkTrim && m_synthesis->getCurrentMarkIndex() > kMarkTrim)
    {
        m_marks->keepLast(count - kMarkTrim);
        m_synthesis->shiftMarkIndices(-kMarkTrim);
    }
}

int ClumoraProDirect::stretchStep()
{
    return m_leadInPending ? stretchLeadIn() : stretchBlock();
}

int ClumoraProDirect::stretchBlock()
{
    // A block whose band frames the core has all taken cannot give more output.
    if (m_coreFedFrames > 0 && m_coreFedFrames == m_bandFrames)
        return -1;
    const int frames = m_core->plannedOutputFrames(m_blockCount == 0 ? 1 : hopsPerBlock());
    m_hop = frames;
    m_core->setOutputFrames(frames);
    m_synthesis->requestOutput(frames);
    if (m_core->getReadOffset() < frames)
    {
        m_synthesis->setStretchFactor(m_product);
        m_synthStretch = m_product;
    }
    m_resampleRatio = m_timeLine.ratio(m_pitch);
    m_timeLine.advance(frames, m_pitch, m_resampleRatio);

    m_blockFrames = frames;
    m_corePosition = static_cast<double>(m_core->getPosition());
    // The upper band reads at the core's position: any lead would put it
    // ahead of the lower band by the lead over the pitch.
    m_synthesis->setReadPosition(m_corePosition + m_highBandLead);

    pointAt(m_lowBand, m_channels, m_coreFedFrames, m_lowAt);
    const int result = m_core->process(m_lowAt, m_bandFrames - m_coreFedFrames, m_lowBand);
    if (result < 0)
    {
        // The analysis and the core hold these frames now; the next push appends.
        m_analysedFrames = m_stepFrames;
        m_coreFedFrames = m_bandFrames;
        m_outputOffset += m_producedFrames;
        return -1;
    }
    return 0;
}

int ClumoraProDirect::stretchLeadIn()
{
    const int outputHop = m_core->getOutputHop();
    m_core->setReadOffset(0);
    m_core->setOutputFrames(outputHop);
    m_corePosition = static_cast<double>(m_core->getPosition());
    const int frames = leadStepFrames();
    const int half = m_maxFrames / 2;
    const int target = std::min(std::max(m_leadCoreOut, -half), half - outputHop);
    pointAt(m_lowBand, m_channels, m_leadCoreIn, m_lowAt);
    pointAt(m_leadCore, m_channels, half + target, m_leadCoreAt);
    m_core->process(m_lowAt, frames, m_leadCoreAt);
    m_leadCoreIn += frames;
    m_leadCoreOut += outputHop;
    if (m_leadCoreIn < m_bandFrames && frames > 0)
    {
        m_step = Step::analysis;
        return 0;
    }
    // Resampled, the block stays within the interleaved buffer.
    const int produced = std::clamp(m_leadCoreOut, 0, static_cast<int>(static_cast<float>(half) * std::min(1.0f, m_pitch)));
    m_synthesis->setOutputFrames(produced);
    m_blockFrames = produced;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_lowBand[c], m_leadCore[c] + half, static_cast<std::size_t>(produced) * sizeof(float));
    return 0;
}

int ClumoraProDirect::synthesisStep()
{
    if (synthesise() < 0)
    {
        // No grain to place: the upper band is silent for this block.
        for (int c = 0; c < m_channels; ++c)
            vnlfFunctionTable.vnlfSetZero(m_highBand[c], m_blockFrames);
    }
    float* const block = m_interleaved + frameOffset(m_producedFrames + m_outputOffset, m_channels);
    sumBands(block);
    const int produced = resampleProcess(m_resampler, block, block, m_resampleRatio, 1.0f, m_channels, m_blockFrames);
    m_bandFrames = 0;
    m_stepFrames = 0;
    m_analysedFrames = 0;
    m_coreFedFrames = 0;
    m_producedFrames += produced;
    m_timeLine.settle(produced, m_blockFrames, m_resampleRatio);
    return m_producedFrames == 0 ? -1 : 0;
}

// Only a block pushed without input may close the analysis: in streaming a
// shortfall of marks is a gap in the upper band, never the end of the stream.
int ClumoraProDirect::synthesise()
{
    const int result = m_synthesis->process(m_highBand, m_stepFrames, m_highBand);
    if (result >= 0)
        return result;
    ++m_markShortfalls;
    if (!m_flushing || m_analysisFlushed)
        return result;
    m_analysis->flush();
    m_analysisFlushed = true;
    return m_synthesis->process(m_highBand, 0, m_highBand);
}

void ClumoraProDirect::sumBands(float* dst) const
{
    // The upper band joins once the core's output has reached the stream.
    const bool withHighBand = m_corePosition >= -static_cast<double>(m_frameSize);
    const float* const* high = withHighBand ? static_cast<float**>(m_highBand) : nullptr;
    interleaveChannels(m_lowBand, high, m_channels, m_blockFrames, dst);
}

// ---------------------------------------------------------------------------
// First block, lead-in and flush

int ClumoraProDirect::processFirstBlock(float** in, int frames, float** out)
{
    m_core->setReadOffset(0);
    m_core->setPositionOffset(-2.0 * m_frameSize);
    m_highBandLead = 2 * m_frameSize;
    const int result = runBlock(in, frames, out);
    m_leadInPending = false;
    m_tail = static_cast<int>(static_cast<float>(maxFramesNeeded() + 2 * m_frameSize) * std::max(1.0f, 1.0f / m_pitch));
    return result;
}

int ClumoraProDirect::processFirstBlockLeadIn(float** in, int frames, float** out, int leadFrames)
{
    const int h = m_frameSize;
    if (in == nullptr || out == nullptr || frames < h || frames - h > m_maxFrames || leadFrames < 0)
        return -1;
    m_framesNeeded = h;
    if (pushInput(in, h) != kStatusOk)
        return -1;
    m_leftoverFrames = frames - h;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_leftover[c], in[c] + h, static_cast<std::size_t>(m_leftoverFrames) * sizeof(float));
    ++m_blockCount;
    m_leadInPending = true;

    const int inputHop = m_core->getInputHop();
    const int outputHop = m_core->getOutputHop();
    int direct = leadFrames == 0 ? inputFramesFor(std::min(frames, std::max(outputHop, inputHop)))
                                 : std::min(frames, inputFramesFor(leadFrames + m_leadLength));
    // Within the input and, resampled, within the interleaved buffer.
    direct = std::min({direct, frames, static_cast<int>(static_cast<float>(m_maxFrames) * std::min(1.0f, m_pitch))});
    for (int c = 0; c < m_channels; ++c)
        for (int i = 0; i < direct; ++i)
            m_interleaved[frameOffset(i, m_channels) + static_cast<std::size_t>(c)] = in[c][i];
    int resampled = resampleProcess(m_resampler, m_interleaved, m_interleaved, m_pitch, 1.0f, m_channels, direct);
    m_leadLength = std::min(m_leadLength, resampled / 2);
    resampled -= m_leadLength;
    const int fadeInput = inputFramesFor(m_leadLength);
    m_positionOffset = 0;
    keepLeadTail(out, resampled);

    m_core->setReadOffset(-(direct - fadeInput + 2 * h));
    m_blockFrames = std::max(outputHop * hopsPerBlock(), m_leadLength);
    m_core->setOutputFrames(m_blockFrames);
    m_leadFrames = frames;
    m_leadCoreIn = 0;
    m_leadCoreOut = -(2 * h + direct - fadeInput);
    m_tail = static_cast<int>((static_cast<float>(h / 2) + std::max(2.0f * h, 2.0f * h / m_product)) * m_pitch) -
             static_cast<int>(static_cast<float>(m_core->getReadOffset()) / m_product) + inputHop + m_bandFrames;
    m_positionOffset = static_cast<int>(static_cast<double>(resampled) / (m_product / m_pitch) - getPosition());
    m_pendingPositionOffset = static_cast<int>(static_cast<float>(m_positionOffset) -
                                               static_cast<float>(m_positionOffset) / m_pitch);
    return resampled;
}

// Hands out the directly resampled lead-in and keeps its faded-out end for
// the crossfade into the engine's output.
void ClumoraProDirect::keepLeadTail(float** out, int frames)
{
    const float length = static_cast<float>(m_leadLength);
    for (int c = 0; c < m_channels; ++c)
    {
        for (int k = 0; k < frames; ++k)
            out[c][k] = m_interleaved[frameOffset(k, m_channels) + static_cast<std::size_t>(c)];
        for (int k = 0; k < m_leadLength; ++k)
            m_leadTail[c][k] = (1.0f - static_cast<float>(k + 1) / length) *
                               m_interleaved[frameOffset(frames + k, m_channels) + static_cast<std::size_t>(c)];
    }
}

int ClumoraProDirect::flushBlock(float** out)
{
    m_framesNeeded = 0;
    if (m_tail <= 0)
        return -1;
    m_tail -= getFramesNeeded();
    m_framesNeeded = 0;
    return runBlock(nullptr, 0, out);
}

// ---------------------------------------------------------------------------
// Factors and configuration

VnlStatus ClumoraProDirect::setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming)
{
    if (pitch == nullptr)
        return kStatusInvalidArgument;
    return changeFactors(stretch, *pitch, false, pitch, keepTiming);
}

VnlStatus ClumoraProDirect::setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming)
{
    if (stretch == nullptr)
        return kStatusInvalidArgument;
    return changeFactors(*stretch, pitch, true, stretch, keepTiming);
}

// Both variants quantise stretch x pitch in the core and share the quantised
// product out so that the factor the caller fixes stays exact.
VnlStatus ClumoraProDirect::changeFactors(float stretch, float pitch, bool keepPitch, float* written, bool keepTiming)
{
    if (m_leadInPending)
        return kStatusBusy;
    if (!acceptableFactors(stretch, pitch))
        return kStatusInvalidArgument;
    float product = keepPitch ? pitch * stretch : stretch * pitch;
    const VnlStatus status = m_core->setFactorsKeepPitch(&product, 1.0f, false);
    m_core->clearForceResample();
    if (status != kStatusOk)
        return status;

    m_product = product;
    if (keepPitch)
    {
        m_pitch = pitch;
        stretch = product / pitch;
        *written = stretch;
    }
    else
    {
        m_pitch = product / stretch;
        *written = m_pitch;
    }
    // A kept timing keeps the delay the time line had when it last started
    // afresh, at whatever pitch that was.
    const double delay = 2.0 * m_frameSize;
    if (keepTiming && !m_fresh)
    {
        m_timeLine.setLag(delay / m_pitch - delay / m_timingPitch);
    }
    else
    {
        m_timeLine.setLag(0.0);
        m_timingPitch = m_pitch;
    }
    setCutoff(stretch);
    if (m_fresh)
        m_tail = static_cast<int>(static_cast<float>(maxFramesNeeded() + 2 * m_frameSize) * std::max(1.0f, 1.0f / m_pitch));
    return kStatusOk;
}

// Strong stretches move the split between the two bands upward.
void ClumoraProDirect::setCutoff(float stretch)
{
    float cutoff = m_cutoffHz;
    if (stretch > 2.5f)
    {
        const float excess = stretch - 1.5f;
        cutoff = std::min(m_sampleRate / 2.0f, m_cutoffHz * (excess * excess * excess));
    }
    if (m_split != nullptr)
        m_split->setCutoffFrequency(cutoff);
    m_core->setCutoffFrequency(cutoff);
}

int ClumoraProDirect::getMaxFramesNeededForFactors(float stretch, float pitch)
{
    const float savedPitch = m_pitch;
    const float savedProduct = m_product;
    float requested = pitch;
    if (setFactorsKeepStretch(stretch, &requested, true) != kStatusOk)
        return -1;
    m_core->setReadOffset(-4 * m_frameSize);
    const int first = getMaxFramesNeeded();
    const int later = getFramesNeeded();
    m_core->setReadOffset(-2 * m_frameSize);
    float restored = savedPitch;
    setFactorsKeepStretch(savedProduct / savedPitch, &restored, false);
    reset();
    return std::max(first, later);
}

void ClumoraProDirect::reset()
{
    if (m_split != nullptr)
        m_split->reset();
    m_core->reset();
    // The core places the start of a new stream and its position bookkeeping
    // for the current ratio only in a factor change after its reset.
    float product = m_product;
    m_core->setFactorsKeepPitch(&product, 1.0f, false);
    m_core->clearForceResample();
    m_marks->clear();
    if (m_analysis != nullptr)
        m_analysis->reset();
    if (m_synthesis != nullptr)
        m_synthesis->reset();
    m_resampler->reset();
    m_analysisFlushed = false;
    m_leadInPending = false;
    m_fresh = true;
    m_tail = 4 * m_frameSize;
    m_blockCount = 0;
    m_corePosition = 0.0;
    m_outputOffset = 0;
    m_bandFrames = 0;
    m_stepFrames = 0;
    m_analysedFrames = 0;
    m_coreFedFrames = 0;
    m_leadCoreIn = 0;
    m_leadFrames = 0;
    m_leadCoreOut = 0;
    m_leftoverFrames = 0;
    m_highBandLead = 0;
    m_synthStretch = 1.0f;
    m_leadLength = m_leadTailCapacity;
    m_resampleRatio = 1.0f;
    m_formantFactor = 1.0f;
    m_envelopeOrder = 128;
    m_timeLine.reset();
    m_timingPitch = 1.0f;
}

VnlStatus ClumoraProDirect::setStereoMode(int mode)
{
    return m_core->setStereoMode(mode);
}

VnlStatus ClumoraProDirect::setFormantFactor(float factor)
{
    if (!std::isfinite(factor) || factor <= 0.0f)
        return kStatusInvalidArgument;
    m_formantFactor = factor;
    m_split->setFormantFactor(factor);
    m_split->setEnvelopeOrder(splitEnvelopeOrder());
    return kStatusOk;
}

VnlStatus ClumoraProDirect::setEnvelopeOrder(int order)
{
    const float scaled = std::floor(m_sampleRate / 44100.0f * static_cast<float>(order));
    m_envelopeOrder = static_cast<int>(std::clamp(scaled, 0.0f, 1048576.0f));
    m_split->setEnvelopeOrder(splitEnvelopeOrder());
    return kStatusOk;
}

// A formant factor above 1 reads the envelope further up; a shorter order
// keeps its resolution in step.
int ClumoraProDirect::splitEnvelopeOrder() const
{
    if (m_formantFactor > 1.0f)
        return static_cast<int>(static_cast<float>(m_envelopeOrder) / m_formantFactor);
    return m_envelopeOrder;
}

VnlStatus createProDirect(CLumoraProDirectIf** out, int channels, float sampleRate, int mode)
{
    *out = nullptr;
    vnlfInit(-1);
    if (!(sampleRate >= 8000.0f && sampleRate <= 384000.0f))
        return kStatusInvalidSampleRate;
    if (channels < 1 || channels > kMaxEngineChannels)
        return kStatusInvalidChannelCount;
    if (mode != 0 && mode != 1)
        return kStatusInvalidArgument;
    ClumoraProDirect* const engine = new ClumoraProDirect(channels, sampleRate);
    if (engine == nullptr)
        return kStatusOutOfMemory;
    if (engine->initialise() != kStatusOk)
    {
        delete engine;
        return kStatusOutOfMemory;
    }
    *out = engine;
    return kStatusOk;
}
