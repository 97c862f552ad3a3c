/*
 * Checks the arguments, derives settings, then builds and initialises a CPSOLAAnalysis, handing it
 * out only when every step succeeds.
 */
#include "engine/CPSOLAAnalysisIf.h"

#include "engine/CPSOLAAnalysis.h"

#include <cmath>

namespace
{
constexpr float kRateLimit = 512000.0f;
}

VnlStatus createPSOLAAnalysis(CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float sampleRate, int windowMode,
                              int channels, int trackerFlag, int kind, int bufferSize)
{
    (void)trackerFlag;
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    // The rate must be above 0 and below 512 kHz; because the test is negated, NaN is rejected
    // too.
    if (marks == nullptr || !(sampleRate > 0.0f && sampleRate < kRateLimit) || channels < 1)
        return kStatusInvalidArgument;
    // Only kind 1 is accepted; trackerFlag plays no part.
    if (kind != 1)
        return kStatusInvalidArgument;
    CPSOLAAnalysis::Settings settings{};
    if (!CPSOLAAnalysis::settingsFor(sampleRate, windowMode, bufferSize, &settings))
        return kStatusInvalidArgument;
    auto* analysis = new CPSOLAAnalysis(marks, channels, settings);
    if (analysis == nullptr)
        return kStatusOutOfMemory;
    // A failed initialise is reported as out of memory, and the partly built object is deleted.
    if (analysis->initialise() != kStatusOk)
    {
        delete analysis;
        return kStatusOutOfMemory;
    }
    *out = analysis;
    return kStatusOk;
}
