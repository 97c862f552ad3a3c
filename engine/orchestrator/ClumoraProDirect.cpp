#include "engine/orchestrator/ClumoraProDirect.h"

#include "engine/EngineSizes.h"
#include "engine/RateBand.h"
#include "engine/orchestrator/ChannelInterleave.h"
#include "engine/marks/CPitchMarks.h"
#include "engine/marks/OnsetMark.h"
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
// The work buffers hold half as much again as the core's output for one block.
constexpr float kWorkHeadroom = 1.5f;
// A first resampler answers the frame counts that size the work buffers: 5h
// holds the largest engine block, 4.5h.
constexpr int kSizingResamplerBlocks = 5;
// The factors the work buffers are sized for: the smallest product, at a
// pitch two octaves up, the most input a block may ask for.
constexpr float kSizingPitch = 4.0f;
constexpr float kSizingStretch = kMinEngineFactor / kSizingPitch;
static_assert(kSizingStretch == 0.025f, "a power-of-two pitch divides the product exactly");
// Stretches above this move the band split upward, with the cube of the
// stretch beyond the origin; at the threshold the cube is 1, so the cutoff
// does not jump.
constexpr float kCutoffStretch = 2.5f;
constexpr float kCutoffStretchOrigin = 1.5f;
// The envelope orders a caller gives are those at this rate; the order is
// kept below any frame size and far within an int.
constexpr float kEnvelopeOrderRate = 44100.0f;
constexpr float kMaxEnvelopeOrder = 1048576.0f;
// Kept timing works a drift off at 1.5 frames per frame of drift, over the
// delay at least.
constexpr double kSpanPerDrift = 1.5;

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
    return std::isfinite(stretch) && std::isfinite(pitch) && stretch > 0.0f && stretch <= kMaxEngineFactor &&
           pitch >= kMinEngineFactor && pitch <= kMaxEngineFactor;
}
} // namespace

ClumoraProDirect::ClumoraProDirect(int channels, float sampleRate)
    : m_sampleRate(sampleRate),
      m_channels(channels),
      m_frameSize(EngineSizes(sampleRate).frameSize),
      m_delay(EngineSizes(sampleRate).delay),
      m_hop(EngineSizes(sampleRate).hop),
      m_leadTailCapacity(EngineSizes(sampleRate).leadTail),
      m_stream(EngineSizes(sampleRate))
{
}

ClumoraProDirect::Stream::Stream(const EngineSizes& sizes)
    : tail(4 * sizes.frameSize), leadLength(sizes.leadTail),
      timeLine(sizes.delay, static_cast<float>(sizes.delay), kSpanPerDrift)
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
    if (!m_onsets.allocate(EngineSizes(m_sampleRate).onsetBlock, m_channels) || createCore() != kStatusOk ||
        createMarks() != kStatusOk || sizeWorkBuffers() != kStatusOk || createStages() != kStatusOk ||
        allocateBuffers() != kStatusOk)
        return kStatusOutOfMemory;
    m_product = 1.0f;
    m_pitch = 1.0f;
    setFactorsKeepPitch(&m_product, 1.0f, false);
    reset();
    return kStatusOk;
}

// The work buffers hold the largest block that any accepted factors ask for.
VnlStatus ClumoraProDirect::sizeWorkBuffers()
{
    // The hops of the smallest product give the core's largest output.
    float smallestProduct = kMinEngineFactor;
    m_core->setStretch(&smallestProduct);
    const int level = vnlfGetLevel();
    m_resamplerFlag = (level == kLevelSSE || level == kLevelSSE2 || level == kLevelSSE3) ? kResamplerVectorFlag : 0;
    if (makeResampler(kSizingResamplerBlocks * m_frameSize) != kStatusOk)
        return kStatusOutOfMemory;
    // Room for a synthesis read position up to half an input hop ahead of the
    // core, a quarter in the lowest rate band.
    const int readLead = m_core->getInputHop() / (rateBand(m_sampleRate) == 1 ? 4 : 2);
    const int need = m_core->setOutputFrames(readLead + inputFramesFor(m_frameSize));
    m_maxFrames = std::max(kMinWorkFrames, static_cast<int>(std::floor(kWorkHeadroom * static_cast<float>(need))));
    m_maxFrames = std::max(m_maxFrames, getMaxFramesNeededForFactors(kSizingStretch, kSizingPitch) + m_frameSize);
    destroyResampler(&m_resampler);
    return kStatusOk;
}

VnlStatus ClumoraProDirect::createStages()
{
    if (createPSOLAAnalysis(&m_analysis, m_marks, m_sampleRate, kEngineWindowMode, m_channels, kTrackerOff,
                            kCorrelationKind, m_maxFrames) != kStatusOk ||
        createSynthesis() != kStatusOk || makeResampler(m_maxFrames) != kStatusOk ||
        createFFTSplit(&m_split, static_cast<int>(m_sampleRate), m_channels, m_cutoffHz, m_frameSize, m_maxFrames) !=
            kStatusOk)
        return kStatusOutOfMemory;
    m_split->setOnsets(&m_onsets);
    m_core->setOnsets(&m_onsets);
    m_synthesis->setOnsets(&m_onsets, 0);
    m_core->reset();
    m_core->setCutoffFrequency(m_cutoffHz);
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
    m_synthesis->setOnsetThreshold(kOnsetMarkThreshold);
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
    const int frames = m_stream.leadCoreIn == 0 ? leadHops() * m_core->getInputHop() : m_core->getInputHop();
    // Never beyond the band buffers.
    return std::max(0, std::min(frames, m_maxFrames - m_stream.leadCoreIn));
}

int ClumoraProDirect::inputFramesFor(int outFrames) const
{
    return resampleInputFramesFor(m_resampler, outFrames, m_pitch, 1.0f);
}

int ClumoraProDirect::maxFramesNeeded() const
{
    return halfFrame() + 4 * m_frameSize;
}

// The first block's input and the delay, drawn out at pitches below 1.
int ClumoraProDirect::firstBlockTail() const
{
    return static_cast<int>(static_cast<float>(maxFramesNeeded() + m_delay) * std::max(1.0f, 1.0f / m_pitch));
}

int ClumoraProDirect::getMaxFramesNeeded()
{
    m_stream.framesNeeded = maxFramesNeeded();
    return m_stream.framesNeeded;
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
        if (m_stream.leadInPending)
            n = m_core->setOutputFrames(std::max(inputFramesFor(m_stream.leadLength), m_stream.leadLength));
        else
            n = std::max(half, m_core->setOutputFrames(m_core->plannedOutputFrames(hopsPerBlock())) + m_frameSize);
        const std::int64_t position = m_core->getPosition();
        n = static_cast<int>(std::max<std::int64_t>(n, std::min<std::int64_t>(position, INT_MAX / 2)));
    }
    n = std::max(1, n - m_stream.leadFrames);
    m_stream.framesNeeded = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(half)) * static_cast<float>(half));
    return m_stream.framesNeeded;
}

int ClumoraProDirect::getNumSteps()
{
    if (!m_stream.leadInPending)
        return 3;
    const int inputHop = m_core->getInputHop();
    return ((m_stream.bandFrames - leadHops() * inputHop) * 2) / inputHop + 3;
}

int ClumoraProDirect::getLatency()
{
    return static_cast<int>(m_stream.timeLine.delay(m_pitch));
}

double ClumoraProDirect::getPosition()
{
    return static_cast<double>(m_core->getPosition()) + m_positionOffset;
}

// ---------------------------------------------------------------------------
// One block: push, steps, pull

VnlStatus ClumoraProDirect::pushInput(float** in, int frames)
{
    if (frames != m_stream.framesNeeded || m_stream.leftoverFrames + frames > m_maxFrames)
        return kStatusInvalidArgument;
    float** input = in;
    int count = frames;
    if (m_stream.leftoverFrames > 0)
    {
        appendToLeftover(in, frames);
        input = m_leftover;
        count = m_stream.leftoverFrames + frames;
    }
    // Room for what the split can emit: the frames plus the hop it holds back.
    if (m_stream.stepFrames + count + halfFrame() + m_stream.highBandLead > m_maxFrames)
        return kStatusInvalidArgument;
    m_stream.leftoverFrames = 0;
    m_stream.producedFrames = 0;
    m_stream.step = Step::analysis;
    m_stream.flushing = input == nullptr;

    const bool streamStart = m_stream.blockCount == 0 && m_stream.stepFrames == 0;
    if (input != nullptr)
        m_onsets.push(input, m_channels, count);
    pointAt(m_lowBand, m_channels, m_stream.bandFrames, m_lowAt);
    pointAt(m_highBand, m_channels, m_stream.stepFrames, m_highAt);
    const int produced = m_split->process(input, m_lowAt, m_highAt, count, 0.0f);
    m_stream.bandFrames += produced;
    m_stream.stepFrames += produced;
    if (streamStart)
        alignBandsAtStart();
    return kStatusOk;
}

void ClumoraProDirect::appendToLeftover(float** in, int frames)
{
    if (in == nullptr)
        return;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_leftover[c] + m_stream.leftoverFrames, in[c], static_cast<std::size_t>(frames) * sizeof(float));
}

// The split's first hop belongs to the silence in front of the stream. The
// upper band starts m_stream.highBandLead frames of silence later, so that the
// analysis has marks on that silence and the synthesis, which starts reading
// as far before the stream as the core's output does, meets the stream's
// first mark exactly where the core's output reaches it.
void ClumoraProDirect::alignBandsAtStart()
{
    const int dropped = std::min(halfFrame(), m_stream.bandFrames);
    const int kept = m_stream.bandFrames - dropped;
    const std::size_t bytes = static_cast<std::size_t>(kept) * sizeof(float);
    for (int c = 0; c < m_channels; ++c)
    {
        std::memmove(m_lowBand[c], m_lowBand[c] + dropped, bytes);
        std::memmove(m_highBand[c] + m_stream.highBandLead, m_highBand[c] + dropped, bytes);
        vnlfFunctionTable.vnlfSetZero(m_highBand[c], m_stream.highBandLead);
    }
    m_stream.bandFrames = kept;
    m_stream.stepFrames = kept + m_stream.highBandLead;
}

int ClumoraProDirect::processStep()
{
    switch (m_stream.step)
    {
    case Step::analysis:
        m_stream.step = Step::stretch;
        return analysisStep();
    case Step::stretch:
    {
        // A lead-in that ran short of input sends the block back to the analysis.
        m_stream.step = Step::synthesis;
        const int result = stretchStep();
        if (result < 0)
            m_stream.step = Step::stretch;
        return result;
    }
    case Step::synthesis:
        m_stream.step = Step::done;
        return synthesisStep();
    case Step::done:
        break;
    }
    return 0;
}

int ClumoraProDirect::pullOutput(float** out)
{
    deinterleaveChannels(m_interleaved, m_channels, m_stream.producedFrames, out);
    if (m_stream.leadInPending && m_stream.leadLength <= m_stream.producedFrames)
    {
        crossfadeLeadIn(out);
        m_stream.leadInPending = false;
        m_stream.leadFrames = 0;
        m_stream.leadLength = 0;
        m_positionOffset = -m_pendingPositionOffset;
    }
    ++m_stream.blockCount;
    m_stream.outputOffset = 0;
    m_stream.fresh = false;
    return m_stream.producedFrames;
}

void ClumoraProDirect::crossfadeLeadIn(float** out) const
{
    const float length = static_cast<float>(m_stream.leadLength);
    for (int c = 0; c < m_channels; ++c)
        for (int k = 0; k < m_stream.leadLength; ++k)
            out[c][k] = (static_cast<float>(k) / length) * out[c][k] + m_leadTail[c][k];
}

// ---------------------------------------------------------------------------
// Steps

int ClumoraProDirect::analysisStep()
{
    if (m_stream.leadInPending)
    {
        pointAt(m_highBand, m_channels, m_stream.leadCoreIn, m_highAt);
        m_analysis->analyse(m_highAt, leadStepFrames());
    }
    else if (!m_stream.analysisFlushed)
    {
        pointAt(m_highBand, m_channels, m_stream.analysedFrames, m_highAt);
        m_analysis->analyse(m_highAt, m_stream.stepFrames - m_stream.analysedFrames);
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
    return m_stream.leadInPending ? stretchLeadIn() : stretchBlock();
}

int ClumoraProDirect::stretchBlock()
{
    // A block whose band frames the core has all taken cannot give more output.
    if (m_stream.coreFedFrames > 0 && m_stream.coreFedFrames == m_stream.bandFrames)
        return -1;
    const int frames = m_core->plannedOutputFrames(m_stream.blockCount == 0 ? 1 : hopsPerBlock());
    m_core->setOutputFrames(frames);
    // The synthesis takes the whole band block, so its input estimate would go unused.
    m_synthesis->setOutputFrames(frames);
    if (m_core->getReadOffset() < frames)
    {
        m_synthesis->setStretchFactor(m_product);
        m_stream.synthStretch = m_product;
    }
    const bool unison = m_stream.latencyAligned && m_pitch == 1.0f && m_product == 1.0f && m_core->ratioApplied();
    m_stream.resampleRatio = unison ? unisonRatio() : m_stream.timeLine.ratio(m_pitch);
    m_stream.timeLine.advance(frames, m_pitch, m_stream.resampleRatio);

    m_stream.blockFrames = frames;
    m_stream.corePosition = static_cast<double>(m_core->getPosition());
    // The upper band reads at the core's position: any lead would put it
    // ahead of the lower band by the lead over the pitch. Taken to whole
    // samples, it would put the grains that hits anchor up to a sample out of
    // time, and a hit a sample early leaves the bulk of its energy ahead of itself.
    m_synthesis->setReadPosition(m_core->getExactPosition() + m_stream.highBandLead);

    pointAt(m_lowBand, m_channels, m_stream.coreFedFrames, m_lowAt);
    const int result = m_core->process(m_lowAt, m_stream.bandFrames - m_stream.coreFedFrames, m_lowBand);
    if (result < 0)
    {
        // The analysis and the core hold these frames now; the next push appends.
        m_stream.analysedFrames = m_stream.stepFrames;
        m_stream.coreFedFrames = m_stream.bandFrames;
        m_stream.outputOffset += m_stream.producedFrames;
        return -1;
    }
    return 0;
}

// Unshifted, the output of a fresh start is the input delayed by exactly the
// latency. Whatever a shift left behind, the output is steered back onto that
// alignment, measured where it is exact: the input position of the next
// output (the core's position less what the resampler holds beyond it)
// against the frames produced. The core's position follows a change of ratio
// only from its next hop on; until then the kept timing steers. What is left
// once the ratio can no longer express it, a small fraction of a frame, is
// taken in one step onto the whole frame a fresh start's resampler reads at.
float ClumoraProDirect::unisonRatio()
{
    const std::int64_t aligned = m_core->getPosition() - m_stream.outputFrames + getLatency();
    const double error = static_cast<double>(aligned) - m_resampler->heldFrames();
    const float ratio = m_stream.timeLine.lean(-error);
    if (ratio == 1.0f)
        m_resampler->setHeldFrames(static_cast<double>(aligned));
    return ratio;
}

int ClumoraProDirect::stretchLeadIn()
{
    const int outputHop = m_core->getOutputHop();
    m_core->setReadOffset(0);
    m_core->setOutputFrames(outputHop);
    m_stream.corePosition = static_cast<double>(m_core->getPosition());
    const int frames = leadStepFrames();
    const int half = m_maxFrames / 2;
    const int target = std::min(std::max(m_stream.leadCoreOut, -half), half - outputHop);
    pointAt(m_lowBand, m_channels, m_stream.leadCoreIn, m_lowAt);
    pointAt(m_leadCore, m_channels, half + target, m_leadCoreAt);
    m_core->process(m_lowAt, frames, m_leadCoreAt);
    m_stream.leadCoreIn += frames;
    m_stream.leadCoreOut += outputHop;
    if (m_stream.leadCoreIn < m_stream.bandFrames && frames > 0)
    {
        m_stream.step = Step::analysis;
        return 0;
    }
    // Resampled, the block stays within the interleaved buffer.
    const int limit = static_cast<int>(static_cast<float>(half) * std::min(1.0f, m_pitch));
    const int produced = std::clamp(m_stream.leadCoreOut, 0, limit);
    m_synthesis->setOutputFrames(produced);
    m_stream.blockFrames = produced;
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
            vnlfFunctionTable.vnlfSetZero(m_highBand[c], m_stream.blockFrames);
    }
    float* const block = m_interleaved + frameOffset(m_stream.producedFrames + m_stream.outputOffset, m_channels);
    sumBands(block);
    const int produced = resampleProcess(m_resampler, block, block, m_stream.resampleRatio, 1.0f, m_channels, m_stream.blockFrames);
    m_stream.bandFrames = 0;
    m_stream.stepFrames = 0;
    m_stream.analysedFrames = 0;
    m_stream.coreFedFrames = 0;
    m_stream.producedFrames += produced;
    m_stream.outputFrames += produced;
    m_stream.timeLine.settle(produced, m_stream.blockFrames, m_stream.resampleRatio);
    return m_stream.producedFrames == 0 ? -1 : 0;
}

// Only a block pushed without input may close the analysis: in streaming a
// shortfall of marks is a gap in the upper band, never the end of the stream.
int ClumoraProDirect::synthesise()
{
    const int result = m_synthesis->process(m_highBand, m_stream.stepFrames, m_highBand);
    if (result >= 0)
        return result;
    ++m_markShortfalls;
    if (!m_stream.flushing || m_stream.analysisFlushed)
        return result;
    m_analysis->flush();
    m_stream.analysisFlushed = true;
    return m_synthesis->process(m_highBand, 0, m_highBand);
}

void ClumoraProDirect::sumBands(float* dst) const
{
    // The upper band joins once the core's output has reached the stream.
    const bool withHighBand = m_stream.corePosition >= -static_cast<double>(m_frameSize);
    const float* const* high = withHighBand ? static_cast<float**>(m_highBand) : nullptr;
    interleaveChannels(m_lowBand, high, m_channels, m_stream.blockFrames, dst);
}

// ---------------------------------------------------------------------------
// First block, lead-in and flush

// The grains find the input's hits this far behind on the upper band's time line.
void ClumoraProDirect::setHighBandLead(int lead)
{
    m_stream.highBandLead = lead;
    if (m_synthesis != nullptr)
        m_synthesis->setOnsets(&m_onsets, lead);
}

int ClumoraProDirect::processFirstBlock(float** in, int frames, float** out)
{
    m_core->setReadOffset(0);
    m_core->setPositionOffset(-static_cast<double>(m_delay));
    setHighBandLead(m_delay);
    m_stream.latencyAligned = true;
    const int result = runBlock(in, frames, out);
    m_stream.leadInPending = false;
    m_stream.tail = firstBlockTail();
    return result;
}

int ClumoraProDirect::processFirstBlockLeadIn(float** in, int frames, float** out, int leadFrames)
{
    const int h = m_frameSize;
    if (in == nullptr || out == nullptr || frames < h || frames - h > m_maxFrames || leadFrames < 0)
        return -1;
    m_stream.framesNeeded = h;
    if (pushInput(in, h) != kStatusOk)
        return -1;
    m_stream.leftoverFrames = frames - h;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_leftover[c], in[c] + h, static_cast<std::size_t>(m_stream.leftoverFrames) * sizeof(float));
    ++m_stream.blockCount;
    m_stream.leadInPending = true;

    const int inputHop = m_core->getInputHop();
    const int outputHop = m_core->getOutputHop();
    int direct = leadFrames == 0 ? inputFramesFor(std::min(frames, std::max(outputHop, inputHop)))
                                 : std::min(frames, inputFramesFor(leadFrames + m_stream.leadLength));
    // Within the input and, resampled, within the interleaved buffer.
    direct = std::min({direct, frames, static_cast<int>(static_cast<float>(m_maxFrames) * std::min(1.0f, m_pitch))});
    for (int c = 0; c < m_channels; ++c)
        for (int i = 0; i < direct; ++i)
            m_interleaved[frameOffset(i, m_channels) + static_cast<std::size_t>(c)] = in[c][i];
    int resampled = resampleProcess(m_resampler, m_interleaved, m_interleaved, m_pitch, 1.0f, m_channels, direct);
    m_stream.leadLength = std::min(m_stream.leadLength, resampled / 2);
    resampled -= m_stream.leadLength;
    const int fadeInput = inputFramesFor(m_stream.leadLength);
    m_positionOffset = 0;
    keepLeadTail(out, resampled);

    m_core->setReadOffset(-(direct - fadeInput + m_delay));
    m_stream.blockFrames = std::max(outputHop * hopsPerBlock(), m_stream.leadLength);
    m_core->setOutputFrames(m_stream.blockFrames);
    m_stream.leadFrames = frames;
    m_stream.leadCoreIn = 0;
    const float delay = static_cast<float>(m_delay);
    m_stream.leadCoreOut = -(m_delay + direct - fadeInput);
    m_stream.tail = static_cast<int>((static_cast<float>(h / 2) + std::max(delay, delay / m_product)) * m_pitch) -
                    static_cast<int>(static_cast<float>(m_core->getReadOffset()) / m_product) + inputHop +
                    m_stream.bandFrames;
    m_positionOffset = static_cast<int>(static_cast<double>(resampled) / (m_product / m_pitch) - getPosition());
    m_pendingPositionOffset = static_cast<int>(static_cast<float>(m_positionOffset) -
                                               static_cast<float>(m_positionOffset) / m_pitch);
    return resampled;
}

// Hands out the directly resampled lead-in and keeps its faded-out end for
// the crossfade into the engine's output.
void ClumoraProDirect::keepLeadTail(float** out, int frames)
{
    const float length = static_cast<float>(m_stream.leadLength);
    for (int c = 0; c < m_channels; ++c)
    {
        for (int k = 0; k < frames; ++k)
            out[c][k] = m_interleaved[frameOffset(k, m_channels) + static_cast<std::size_t>(c)];
        for (int k = 0; k < m_stream.leadLength; ++k)
            m_leadTail[c][k] = (1.0f - static_cast<float>(k + 1) / length) *
                               m_interleaved[frameOffset(frames + k, m_channels) + static_cast<std::size_t>(c)];
    }
}

int ClumoraProDirect::flushBlock(float** out)
{
    m_stream.framesNeeded = 0;
    if (m_stream.tail <= 0)
        return -1;
    m_stream.tail -= getFramesNeeded();
    m_stream.framesNeeded = 0;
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
    if (m_stream.leadInPending)
        return kStatusBusy;
    if (!acceptableFactors(stretch, pitch))
        return kStatusInvalidArgument;
    float product = keepPitch ? pitch * stretch : stretch * pitch;
    const VnlStatus status = m_core->setStretch(&product);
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
    // A fresh stream has no delay to keep yet.
    m_stream.timeLine.retime(m_pitch, keepTiming && !m_stream.fresh);
    setCutoff(stretch);
    if (m_stream.fresh)
        m_stream.tail = firstBlockTail();
    return kStatusOk;
}

// Strong stretches move the split between the two bands upward.
void ClumoraProDirect::setCutoff(float stretch)
{
    float cutoff = m_cutoffHz;
    if (stretch > kCutoffStretch)
    {
        const float excess = stretch - kCutoffStretchOrigin;
        cutoff = std::min(m_sampleRate / 2.0f, m_cutoffHz * (excess * excess * excess));
    }
    if (m_split != nullptr)
        m_split->setCutoffFrequency(cutoff);
    m_core->setCutoffFrequency(cutoff);
}

// The frames follow from the core's hops at the factors, which only applying
// them gives.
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
    m_core->setReadOffset(-m_delay);
    float restored = savedPitch;
    setFactorsKeepStretch(savedProduct / savedPitch, &restored, false);
    reset();
    return std::max(first, later);
}

void ClumoraProDirect::reset()
{
    if (m_split != nullptr)
        m_split->reset();
    m_onsets.reset();
    m_core->reset();
    // The core places the start of a new stream and its position bookkeeping
    // for the current ratio only in a factor change after its reset.
    float product = m_product;
    m_core->setStretch(&product);
    m_marks->clear();
    if (m_analysis != nullptr)
        m_analysis->reset();
    if (m_synthesis != nullptr)
        m_synthesis->reset();
    m_resampler->reset();
    m_stream = Stream(EngineSizes(m_sampleRate));
    setHighBandLead(0);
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
    const float scaled = std::floor(m_sampleRate / kEnvelopeOrderRate * static_cast<float>(order));
    m_envelopeOrder = static_cast<int>(std::clamp(scaled, 0.0f, kMaxEnvelopeOrder));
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
    if (!(sampleRate >= kMinEngineSampleRate && sampleRate <= kMaxEngineSampleRate))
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
