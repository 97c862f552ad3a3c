#pragma once

#include "engine/EngineLimits.h"
#include "engine/orchestrator/CLumoraProDirectIf.h"
#include "foundation/CTArray.h"
#include "foundation/CTBuffer.h"
#include "foundation/VnlStatus.h"

#include <atomic>

class CRingBuffer;

// Shifts pitch and formants of audio blocks of any size with a fixed latency,
// although the engine works only in whole blocks of its own sizes: input and
// output are queued in per-channel rings between the two.
//
// Owns the engine (ClumoraProDirect), the rings and the scratch arrays, all
// through the foundation's hooks; the processor owns the pitcher, one per
// prepared playback. Only creation and destruction allocate; process never
// does, and the three setters only store a value, from any thread.
class CLumoraRTPitcher
{
public:
    using EngineFactory = VnlStatus (*)(CLumoraProDirectIf** out, int channels, float sampleRate, int mode);

    virtual ~CLumoraRTPitcher();
    CLumoraRTPitcher(const CLumoraRTPitcher&) = delete;
    CLumoraRTPitcher& operator=(const CLumoraRTPitcher&) = delete;

    // Replaces frames of every channel with the output delayed by getLatency();
    // in and out may be the same arrays.
    VnlStatus process(float** in, int frames, float** out);

    int getLatency() const { return m_engineLatency + m_blockSize; }

    // Safe from any thread: each stores a request that a later process call applies.
    void setPitchFactor(float factor) { m_pitchRequested.store(factor, std::memory_order_relaxed); }
    void setFormantFactor(float factor) { m_formantRequested.store(factor, std::memory_order_relaxed); }
    void setEnvelopeOrder(int order) { m_orderRequested.store(order, std::memory_order_relaxed); }

private:
    friend VnlStatus createRTPitcher(CLumoraRTPitcher**, int, int, EngineFactory);

    CLumoraRTPitcher(int sampleRate, int channels);
    VnlStatus initialise(EngineFactory factory);
    void applyPendingChanges();
    // Hands the requested settings to the engine; a refused change stays pending.
    void applyRequests(bool keepTiming);
    void startEngine();
    void processPiece(float** in, float** out, int offset, int frames);
    void runEngineBlocks(int frames);
    int runEngineBlock(int frames);
    void queueOutput(int produced);

    const float m_sampleRate;
    std::atomic<float> m_pitchRequested{1.0f};
    std::atomic<float> m_formantRequested{1.0f};
    float m_pitchApplied = 1.0f;
    float m_formantApplied = 1.0f;
    const int m_channels;
    int m_producedFrames = 0;
    int m_blockSize = 0;
    int m_engineLatency = 0;
    std::atomic<int> m_orderRequested{128};
    int m_orderApplied = 128;
    bool m_started = false;
    // Engine output still to be dropped so that a start below pitch 1 keeps the latency.
    int m_startDrop = 0;
    // Per channel, an engine block's input and output, processed in place.
    CTBuffer<float> m_scratch;
    CLumoraProDirectIf* m_engine = nullptr;
    CTArray<CRingBuffer*> m_inputRings;
    CTArray<CRingBuffer*> m_outputRings;
};

// Creates a pitcher for sampleRate (11025 to 384000 Hz) and channels (1 to 48).
VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels);

// The same over another engine, for tests.
VnlStatus createRTPitcher(CLumoraRTPitcher** out, int sampleRate, int channels, CLumoraRTPitcher::EngineFactory factory);
