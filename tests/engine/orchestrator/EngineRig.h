#pragma once

#include "engine/orchestrator/ClumoraProDirect.h"

#include <gtest/gtest.h>

// An orchestrator made through its factory for one test and destroyed with it.
struct EngineRig
{
    EngineRig(int channels, float sampleRate) { EXPECT_EQ(createProDirect(&engine, channels, sampleRate, 0), kStatusOk); }
    ~EngineRig() { destroyObject(&engine); }
    ClumoraProDirect* direct() const { return dynamic_cast<ClumoraProDirect*>(engine); }

    CLumoraProDirectIf* engine = nullptr;
};
