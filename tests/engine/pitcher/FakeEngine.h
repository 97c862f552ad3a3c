#pragma once

#include "engine/orchestrator/CLumoraProDirectIf.h"

#include <vector>

// A pure delay with the orchestrator's block arithmetic at 44100 Hz (h = 1024):
// the first block takes 4.5h frames and yields h/2 - 8, later blocks take and
// yield h/2; its output is its input 2h frames late, or 2h / pitch frames
// when a pitch is set before the first block without keeping the timing, as
// the engine's is. Records factor calls.
class FakeEngine final : public CLumoraProDirectIf
{
public:
    static constexpr int h = 1024;

    FakeEngine() : m_line(1 << 20, 0.0f) { m_write = 2 * h; }

    static VnlStatus create(CLumoraProDirectIf** out, int, float, int)
    {
        last = new FakeEngine();
        *out = last;
        return kStatusOk;
    }
    static FakeEngine* last;

    int processFirstBlock(float** in, int frames, float** out) override
    {
        pushInput(in, frames);
        m_pending = h / 2 - 8;
        return pullOutput(out);
    }
    int getLatency() override { return m_write - m_read; }
    int processFirstBlockLeadIn(float**, int, float**, int) override { return -1; }
    int processStep() override { return 0; }
    VnlStatus pushInput(float** in, int frames) override
    {
        for (int i = 0; i < frames; ++i)
            m_line[static_cast<std::size_t>(m_write++)] = in[0][i];
        m_pending = frames;
        return kStatusOk;
    }
    int pullOutput(float** out) override
    {
        for (int i = 0; i < m_pending; ++i)
            out[0][i] = m_line[static_cast<std::size_t>(m_read++)];
        return m_pending;
    }
    int getNumSteps() override { return 3; }
    int getOutputFrames() override { return m_pending; }
    int getMaxFramesNeeded() override { return 9 * h / 2; }
    int getFramesNeeded() override { return h / 2; }
    int getMaxFramesNeededForFactors(float, float) override { return 9 * h / 2; }
    VnlStatus setFactorsKeepPitch(float*, float, bool) override { return kStatusOk; }
    VnlStatus setFactorsKeepStretch(float, float* pitch, bool keepTiming) override
    {
        ++factorCalls;
        if (refuse)
            return kStatusBusy;
        lastPitch = *pitch;
        lastKeepTiming = keepTiming;
        if (m_read == 0 && !keepTiming)
            m_write = static_cast<int>(2.0f * h / *pitch);
        return kStatusOk;
    }
    void reset() override {}
    double getPosition() override { return 0.0; }
    int flushBlock(float**) override { return -1; }
    VnlStatus setStereoMode(int) override { return kStatusNotAllowed; }
    VnlStatus setFormantFactor(float factor) override
    {
        lastFormant = factor;
        return kStatusOk;
    }
    VnlStatus setEnvelopeOrder(int order) override
    {
        lastOrder = order;
        return kStatusOk;
    }

    int factorCalls = 0;
    bool refuse = false;
    float lastPitch = 0.0f;
    bool lastKeepTiming = false;
    float lastFormant = 0.0f;
    int lastOrder = 0;

private:
    std::vector<float> m_line;
    int m_write = 0;
    int m_read = 0;
    int m_pending = 0;
};
