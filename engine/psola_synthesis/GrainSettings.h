#pragma once

#include "engine/EngineSizes.h"
#include "engine/marks/OnsetMark.h"
#include "engine/psola_synthesis/PlacementPolicy.h"

#include <algorithm>

namespace PSOLASynthForLumoraPro
{

constexpr int kMaxGrain = EngineSizes::kMaxGrain;

// What the setters chose, shared by the parts of the synthesis.
struct GrainSettings
{
    float stretchFactor = 1.0f;
    // 1/stretchFactor, 0 while the read position is held.
    float readIncrement = 1.0f;
    float pitchFactor = 1.0f;
    float inversePitch = 1.0f;
    float onsetThreshold = kOnsetMarkThreshold;
    int transientSkip = 1024;
    bool interpolate = true;
    bool transientHandling = false;
    PlacementPolicy policy;

    void choosePolicy() { policy = PlacementPolicy::choose(stretchFactor, pitchFactor, interpolate, transientHandling); }

    // Grain segments are limited so that every grain stays within the guards.
    int longestGrain() const { return std::max(1, static_cast<int>(kMaxGrain * std::min(1.0f, pitchFactor))); }
    int clampGrain(int samples) const { return std::clamp(samples, 1, longestGrain()); }
};

} // namespace PSOLASynthForLumoraPro
