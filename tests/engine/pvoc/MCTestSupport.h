#pragma once

#include "engine/pvoc/CLumoraMC.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

constexpr float kTestRate = 44100.0f;
constexpr int kTestFft = 4096;
constexpr int kEngineMode = CLumoraMC::kHalfHopMode;

struct MCDeleter
{
    void operator()(CLumoraMC* mc) const { delete mc; }
};
using MCPtr = std::unique_ptr<CLumoraMC, MCDeleter>;

// An initialised stretcher at 44100 Hz, as the engine builds it unless told otherwise.
inline MCPtr makeMC(int channels, int mode = kEngineMode, int outputFrames = 64)
{
    MCPtr mc(new CLumoraMC(outputFrames, channels, kTestRate, mode));
    EXPECT_EQ(mc->initialise(), kStatusOk);
    return mc;
}

// Stretch by `stretch` at pitch 1 with the resampling left idle, as the engine does.
inline float stretchBy(CLumoraMC& mc, float stretch)
{
    EXPECT_EQ(mc.setStretch(&stretch), kStatusOk);
    return stretch;
}
