#pragma once

#include "engine/orchestrator/ClumoraProDirect.h"

#include <gtest/gtest.h>

// An orchestrator made through its factory for one test and destroyed with it.
struct EngineRig
{
    EngineRig(int channels, float sampleRate) { EXPECT_EQ(createProDirect(&engine, channels, sampleRate, 0), kStatusOk); }
    ~EngineRig() { destroyObject(&engine); }
    ClumoraProDirect* direct() const { return dynamic_cast<ClumoraProDirect*>(engine); }

    // One engine block in place: push, every step, pull; the frames produced,
    // -1 when the push is refused.
    int processInPlace(float** io, int frames) const
    {
        if (engine->pushInput(io, frames) != kStatusOk)
            return -1;
        const int steps = engine->getNumSteps();
        for (int step = 0; step < steps; ++step)
            engine->processStep();
        return engine->pullOutput(io);
    }

    CLumoraProDirectIf* engine = nullptr;
};
