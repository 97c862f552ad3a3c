#pragma once

#include "engine/psola_analysis/CPSOLAAnalysis.h"

// Places marks from the pitch tracker alone, one smoothed period after another,
// without correlation or segment measurements.
class CPSOLAAnalysisRT final : public CPSOLAAnalysis
{
public:
    CPSOLAAnalysisRT(CPitchMarksIf* marks, float sampleRate, int channels);

    VnlStatus initialise();

    int reset() override;
    int analyse(const float* const* input, int frames) override;

private:
    static Settings settingsFor(float sampleRate);
    void placeMarks();

    long long m_streamPosition = 0;
    double m_runningPosition = 0.0;
    double m_smoothedPeriod;
};
