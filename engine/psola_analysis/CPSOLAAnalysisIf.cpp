/*
 * Checks the arguments, picks the analysis by kind and builds it, so the caller gets either an
 * initialised analysis or nothing.
 */
#include "engine/psola_analysis/CPSOLAAnalysisIf.h"

#include "engine/psola_analysis/CPSOLAAnalysis.h"
#include "engine/psola_analysis/CPSOLAAnalysisRT.h"

#include <utility>

namespace
{
constexpr float kRateLimit = 512000.0f;

template <class Analysis, class... Args>
VnlStatus makeAnalysis(CPSOLAAnalysisIf** out, Args&&... args)
{
    auto* analysis = new Analysis(std::forward<Args>(args)...);
    if (analysis == nullptr)
        return kStatusOutOfMemory;
    // A failed initialise deletes the object and reports out of memory, so *out stays null on
    // every failure.
    if (analysis->initialise() != kStatusOk)
    {
        delete analysis;
        return kStatusOutOfMemory;
    }
    *out = analysis;
    return kStatusOk;
}
} // namespace

VnlStatus createPSOLAAnalysis(CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float sampleRate, int windowMode,
                              int channels, int trackerFlag, int kind, int bufferSize)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    // A NaN rate fails both comparisons and is refused.
    if (marks == nullptr || !(sampleRate > 0.0f && sampleRate < kRateLimit) || channels < 1)
        return kStatusInvalidArgument;
    // The tracker-only analysis ignores windowMode, trackerFlag and bufferSize.
    if (kind != kCorrelationKind)
        return makeAnalysis<CPSOLAAnalysisRT>(out, marks, sampleRate, channels);
    CPSOLAAnalysis::Settings settings{};
    if (!CPSOLAAnalysis::settingsFor(sampleRate, windowMode, trackerFlag, bufferSize, &settings))
        return kStatusInvalidArgument;
    return makeAnalysis<CPSOLAAnalysis>(out, marks, sampleRate, channels, settings);
}
