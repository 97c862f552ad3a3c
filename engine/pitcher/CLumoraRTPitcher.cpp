#include "engine/pitcher/CLumoraRTPitcher.h"

#include "engine/ring/CRingBuffer.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <new>

CLumoraRTPitcher::CLumoraRTPitcher(int rate, int channelCount)
    : sampleRate(static_cast<float>(rate)), channels(channelCount)
{
    vnlfInit(-1);
}

CLumoraRTPitcher::~CLumoraRTPitcher()
{
    for (CRingBuffer*& ring : inputRing)
        destroyObject(&ring);
    for (CRingBuffer*& ring : outputRing)
        destroyObject(&ring);
    destroyObject(&engine);
}

VnlStatus CLumoraRTPitcher::initialise(EngineFactory factory)
{
    const VnlStatus status = factory(&engine, channels, sampleRate, 0);
    if (status != kStatusOk)
        return status;
    blockSize = 2 * engine->getMaxFramesNeeded();
    engine->setFactorsKeepStretch(1.0f, &pitchApplied, false);
    engineLatency = engine->getLatency();

    const std::size_t count = static_cast<std::size_t>(channels);
    inputRing.assign(count, nullptr);
    outputRing.assign(count, nullptr);
    for (std::size_t c = 0; c < count; ++c)
    {
        scratchStore.emplace_back(new float[static_cast<std::size_t>(blockSize / 2)]());
        scratch.push_back(scratchStore.back().get());
        if (createRingBuffer(&inputRing[c], 8 * blockSize) != kStatusOk ||
            createRingBuffer(&outputRing[c], 8 * blockSize) != kStatusOk)
            return kStatusOutOfMemory;
    }
    // Silence queued ahead of the engine's output makes the delay exactly
    // getLatency() whatever the host's block sizes, and no call ever runs short.
    for (CRingBuffer* ring : outputRing)
        ring->writeSilence(blockSize);
    return kStatusOk;
}

VnlStatus CLumoraRTPitcher::process(float** in, int frames, float** out)
{
    if (in == nullptr || out == nullptr)
        return kStatusInvalidArgument;
    applyPendingChanges();
    // Pieces of at most one block size keep both rings far from overflowing.
    for (int offset = 0; offset < frames; offset += blockSize)
        processPiece(in, out, offset, std::min(blockSize, frames - offset));
    return kStatusOk;
}

// Before the first engine block the engine is configured at the first block
// itself; afterwards a change waits until the start-up has been played out.
void CLumoraRTPitcher::applyPendingChanges()
{
    if (started && producedFrames > engineLatency)
        applyRequests(true);
}

void CLumoraRTPitcher::applyRequests(bool keepTiming)
{
    const float pitch = pitchRequested.load(std::memory_order_relaxed);
    const float formant = formantRequested.load(std::memory_order_relaxed);
    const int order = orderRequested.load(std::memory_order_relaxed);
    if (pitch == pitchApplied && formant == formantApplied && order == orderApplied)
        return;
    float accepted = pitch;
    if (engine->setFactorsKeepStretch(1.0f, &accepted, keepTiming) != kStatusOk)
        return;
    engine->setEnvelopeOrder(order);
    engine->setFormantFactor(formant);
    pitchApplied = pitch;
    formantApplied = formant;
    orderApplied = order;
}

// The engine starts on the settings requested so far, so that its first
// output is already shifted. Its delay then depends on the pitch; padding or
// dropping the start of its output evens it out to the latency reported at
// creation.
void CLumoraRTPitcher::startEngine()
{
    started = true;
    applyRequests(false);
    const int shift = engineLatency - engine->getLatency();
    startDrop = std::max(0, -shift);
    for (CRingBuffer* ring : outputRing)
        ring->writeSilence(shift);
    producedFrames = std::max(0, shift);
}

void CLumoraRTPitcher::processPiece(float** in, float** out, int offset, int frames)
{
    for (int c = 0; c < channels; ++c)
        inputRing[static_cast<std::size_t>(c)]->write(in[c] + offset, frames);
    runEngineBlocks(frames);
    const bool enough = outputRing[0]->fillLevel() >= frames;
    for (int c = 0; c < channels; ++c)
    {
        if (enough)
            outputRing[static_cast<std::size_t>(c)]->read(out[c] + offset, frames);
        else
            std::fill_n(out[c] + offset, frames, 0.0f);
    }
}

void CLumoraRTPitcher::runEngineBlocks(int frames)
{
    const int capacity = blockSize / 2;
    while (outputRing[0]->fillLevel() < frames)
    {
        const int needed = started ? engine->getFramesNeeded() : engine->getMaxFramesNeeded();
        if (needed > capacity || inputRing[0]->fillLevel() < needed)
            return;
        for (int c = 0; c < channels; ++c)
            inputRing[static_cast<std::size_t>(c)]->read(scratch[static_cast<std::size_t>(c)], needed);
        queueOutput(std::min(runEngineBlock(needed), capacity));
    }
}

int CLumoraRTPitcher::runEngineBlock(int frames)
{
    float** const buffers = scratch.data();
    if (!started)
    {
        startEngine();
        return std::max(0, engine->processFirstBlock(buffers, frames, buffers));
    }
    engine->pushInput(buffers, frames);
    const int steps = engine->getNumSteps();
    for (int step = 0; step < steps; ++step)
        engine->processStep();
    return std::max(0, engine->pullOutput(buffers));
}

void CLumoraRTPitcher::queueOutput(int produced)
{
    const int dropped = std::min(produced, startDrop);
    startDrop -= dropped;
    const int frames = produced - dropped;
    if (producedFrames < engineLatency)
    {
        // What the engine yields before its latency is start-up, not signal.
        const int silent = std::min(frames, engineLatency - producedFrames);
        for (float* channel : scratch)
            std::fill_n(channel + dropped, silent, 0.0f);
    }
    for (int c = 0; c < channels; ++c)
        outputRing[static_cast<std::size_t>(c)]->write(scratch[static_cast<std::size_t>(c)] + dropped, frames);
    // Counting stops just past the latency, so the count never wraps.
    producedFrames = std::min(producedFrames + frames, engineLatency + 1);
}

VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels, CLumoraRTPitcher::EngineFactory factory)
{
    *out = nullptr;
    if (sampleRate < kMinRTSampleRate)
        return kStatusInvalidSampleRate;
    if (channels <= 0)
        return kStatusInvalidChannelCount;
    try
    {
        std::unique_ptr<CLumoraRTPitcher> pitcher(new CLumoraRTPitcher(sampleRate, channels));
        const VnlStatus status = pitcher->initialise(factory);
        if (status != kStatusOk)
            return status;
        *out = pitcher.release();
        return kStatusOk;
    }
    catch (const std::bad_alloc&)
    {
        return kStatusOutOfMemory;
    }
}

VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels)
{
    return createRTPitcher(out, sampleRate, channels, createProDirect);
}
