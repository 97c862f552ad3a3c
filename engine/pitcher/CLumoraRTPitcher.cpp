#include "engine/pitcher/CLumoraRTPitcher.h"

#include "engine/ring/CRingBuffer.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <new>

namespace
{
// Every ring is made for this many engine blocks.
constexpr int kRingBlocks = 8;

VnlStatus createRings(CTArray<CRingBuffer*>& rings, int channels, int frames)
{
    if (!rings.allocate(channels))
        return kStatusOutOfMemory;
    for (int c = 0; c < channels; ++c)
        if (createRingBuffer(&rings[c], frames) != kStatusOk)
            return kStatusOutOfMemory;
    return kStatusOk;
}

// Destroys the rings made so far.
void destroyRings(CTArray<CRingBuffer*>& rings)
{
    for (int c = 0; c < rings.size(); ++c)
        destroyObject(&rings[c]);
}
} // namespace

CLumoraRTPitcher::CLumoraRTPitcher(int rate, int channelCount)
    : m_sampleRate(static_cast<float>(rate)), m_channels(channelCount)
{
    vnlfInit(-1);
}

CLumoraRTPitcher::~CLumoraRTPitcher()
{
    destroyRings(m_inputRings);
    destroyRings(m_outputRings);
    destroyObject(&m_engine);
}

VnlStatus CLumoraRTPitcher::initialise(EngineFactory factory)
{
    const VnlStatus status = factory(&m_engine, m_channels, m_sampleRate, 0);
    if (status != kStatusOk)
        return status;
    m_blockSize = 2 * m_engine->getMaxFramesNeeded();
    m_engine->setFactorsKeepStretch(1.0f, &m_pitchApplied, false);
    m_engineLatency = m_engine->getLatency();

    if (!m_scratch.allocate(m_channels, m_blockSize / 2) ||
        createRings(m_inputRings, m_channels, kRingBlocks * m_blockSize) != kStatusOk ||
        createRings(m_outputRings, m_channels, kRingBlocks * m_blockSize) != kStatusOk)
        return kStatusOutOfMemory;
    // Silence queued ahead of the engine's output makes the delay exactly
    // getLatency() whatever the host's block sizes, and no call ever runs short.
    for (int c = 0; c < m_channels; ++c)
        m_outputRings[c]->writeSilence(m_blockSize);
    return kStatusOk;
}

VnlStatus CLumoraRTPitcher::process(float** in, int frames, float** out)
{
    if (in == nullptr || out == nullptr)
        return kStatusInvalidArgument;
    applyPendingChanges();
    // Pieces of at most one block size keep both rings far from overflowing.
    for (int offset = 0; offset < frames; offset += m_blockSize)
        processPiece(in, out, offset, std::min(m_blockSize, frames - offset));
    return kStatusOk;
}

// Before the first engine block the engine is configured at the first block
// itself; afterwards a change waits until the start-up has been played out.
void CLumoraRTPitcher::applyPendingChanges()
{
    if (m_started && m_producedFrames > m_engineLatency)
        applyRequests(true);
}

void CLumoraRTPitcher::applyRequests(bool keepTiming)
{
    const float pitch = m_pitchRequested.load(std::memory_order_relaxed);
    const float formant = m_formantRequested.load(std::memory_order_relaxed);
    const int order = m_orderRequested.load(std::memory_order_relaxed);
    if (pitch == m_pitchApplied && formant == m_formantApplied && order == m_orderApplied)
        return;
    float accepted = pitch;
    if (m_engine->setFactorsKeepStretch(1.0f, &accepted, keepTiming) != kStatusOk)
        return;
    m_engine->setEnvelopeOrder(order);
    m_engine->setFormantFactor(formant);
    m_pitchApplied = pitch;
    m_formantApplied = formant;
    m_orderApplied = order;
}

// The engine starts on the settings requested so far, so that its first
// output is already shifted. Its delay then depends on the pitch; padding or
// dropping the start of its output evens it out to the latency reported at
// creation.
void CLumoraRTPitcher::startEngine()
{
    m_started = true;
    applyRequests(false);
    const int shift = m_engineLatency - m_engine->getLatency();
    m_startDrop = std::max(0, -shift);
    for (int c = 0; c < m_channels; ++c)
        m_outputRings[c]->writeSilence(shift);
    m_producedFrames = std::max(0, shift);
}

void CLumoraRTPitcher::processPiece(float** in, float** out, int offset, int frames)
{
    for (int c = 0; c < m_channels; ++c)
        m_inputRings[c]->write(in[c] + offset, frames);
    runEngineBlocks(frames);
    const bool enough = m_outputRings[0]->fillLevel() >= frames;
    for (int c = 0; c < m_channels; ++c)
    {
        if (enough)
            m_outputRings[c]->read(out[c] + offset, frames);
        else
            std::fill_n(out[c] + offset, frames, 0.0f);
    }
}

void CLumoraRTPitcher::runEngineBlocks(int frames)
{
    const int capacity = m_scratch.numFrames();
    while (m_outputRings[0]->fillLevel() < frames)
    {
        const int needed = m_started ? m_engine->getFramesNeeded() : m_engine->getMaxFramesNeeded();
        if (needed > capacity || m_inputRings[0]->fillLevel() < needed)
            return;
        for (int c = 0; c < m_channels; ++c)
            m_inputRings[c]->read(m_scratch[c], needed);
        queueOutput(std::min(runEngineBlock(needed), capacity));
    }
}

int CLumoraRTPitcher::runEngineBlock(int frames)
{
    if (!m_started)
    {
        startEngine();
        return std::max(0, m_engine->processFirstBlock(m_scratch, frames, m_scratch));
    }
    return std::max(0, m_engine->runBlock(m_scratch, frames, m_scratch));
}

void CLumoraRTPitcher::queueOutput(int produced)
{
    const int dropped = std::min(produced, m_startDrop);
    m_startDrop -= dropped;
    const int frames = produced - dropped;
    if (m_producedFrames < m_engineLatency)
    {
        // What the engine yields before its latency is start-up, not signal.
        const int silent = std::min(frames, m_engineLatency - m_producedFrames);
        for (int c = 0; c < m_channels; ++c)
            std::fill_n(m_scratch[c] + dropped, silent, 0.0f);
    }
    for (int c = 0; c < m_channels; ++c)
        m_outputRings[c]->write(m_scratch[c] + dropped, frames);
    // Counting stops just past the latency, so the count never wraps.
    m_producedFrames = std::min(m_producedFrames + frames, m_engineLatency + 1);
}

VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels, CLumoraRTPitcher::EngineFactory factory)
{
    *out = nullptr;
    if (sampleRate < kMinRTSampleRate)
        return kStatusInvalidSampleRate;
    if (channels <= 0)
        return kStatusInvalidChannelCount;
    CLumoraRTPitcher* const pitcher = new (std::nothrow) CLumoraRTPitcher(sampleRate, channels);
    if (pitcher == nullptr)
        return kStatusOutOfMemory;
    const VnlStatus status = pitcher->initialise(factory);
    if (status != kStatusOk)
    {
        delete pitcher;
        return status;
    }
    *out = pitcher;
    return kStatusOk;
}

VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels)
{
    return createRTPitcher(out, sampleRate, channels, createProDirect);
}
