#pragma once

#include "engine/psola_analysis/CPSOLAAnalysisEnhIf.h"
#include "engine/tracker/PitchTrackResult.h"
#include "foundation/CTArray.h"

#include <algorithm>

class CPitchMarksIf;
class CPitchTrack;
class CSimpleFIRFilter;
class CSimpleIIRFilter;

namespace vnlSPAdapter
{
class CKKF;
}

// Finds where the summed signal repeats by correlating two overlapping
// stretches of it, and closes one segment per mark with its energy, onset and
// voicing. With the tracker, the tracked period steers the window and the search.
class CPSOLAAnalysis : public CPSOLAAnalysisEnhIf
{
public:
    // What the window mode and the sample rate fix at construction.
    struct Settings
    {
        int baseLength;
        int searchRange;
        int minPeriod;
        int advanceStep;
        int padBlock;
        int bufferCapacity;
        bool trackerEnabled;
    };

    // False for a window mode this analysis cannot run.
    static bool settingsFor(float sampleRate, int windowMode, int trackerFlag, int bufferSize, Settings* out);

    CPSOLAAnalysis(CPitchMarksIf* marks, float sampleRate, int channels, const Settings& settings);
    ~CPSOLAAnalysis() override;
    CPSOLAAnalysis(const CPSOLAAnalysis&) = delete;
    CPSOLAAnalysis& operator=(const CPSOLAAnalysis&) = delete;

    VnlStatus initialise();

    int reset() override;
    int analyse(const float* const* input, int frames) override;
    int advance() override;
    int flush() override;
    int getFreeSpace() const override { return m_bufferCapacity - std::max(m_fill, m_trackerFill); }

protected:
    // Correlators of N/4, N/2, N, 2N and 4N; the one of 2N serves the fixed window.
    static constexpr int kCorrelatorCount = 5;
    static constexpr int kFixedWindowCorrelator = 3;

    // Mixes frames from offset on into the mono buffer after its fill.
    void mix(const float* const* input, int offset, int frames);
    void addFirstMark();

    CPitchMarksIf* const m_marks;
    CPitchTrack* m_tracker = nullptr;
    PitchTrackResult m_trackerResult;
    const int m_baseLength;
    const int m_bufferCapacity;
    const int m_channels;
    const int m_minPeriod;
    const float m_sampleRate;
    int m_lastMarkPosition = 0;
    CTArray<float> m_mono;
    int m_fill = 0;

private:
    void restoreWindow();
    void placeMarks();
    bool followTracker();
    void steerWindow(float searchScale);
    void placeCandidate(double lagFraction);
    void selectCorrelator();
    bool windowIsSilent() const;
    int correlate();
    void refineLag();
    bool tooCloseToLastMark() const;
    void keepPreviousSpacing();
    void skipSegment();
    void closeSegment();
    double measureOnset();
    double riseMeasure(float peak, float previousPeak, double threshold) const;
    float segmentEnergy() const;
    void dropFront(int frames);
    void padWithSilence(int target);

    vnlSPAdapter::CKKF* m_correlators[kCorrelatorCount] = {};
    vnlSPAdapter::CKKF* m_correlator = nullptr;
    CSimpleFIRFilter* m_firFilter = nullptr;
    CSimpleIIRFilter* m_iirFilter = nullptr;

    const int m_initialSearchRange;
    const int m_advanceStep;
    const int m_padBlock;
    const bool m_trackerEnabled;

    int m_windowLength = 0;
    int m_halfWindow = 0;
    int m_quarterWindow = 0;
    int m_searchRange = 0;

    int m_candidatePosition = 0;
    int m_segment = 0;
    int m_previousSegment = 0;
    int m_lag = 0;
    // Where the period begins relative to the last mark's whole sample, -0.5 .. 0.5.
    double m_markFraction = 0.0;
    // The correlation peak's distance beside the whole lag that placed the candidate.
    double m_lagFraction = 0.0;
    int m_previousLag = 0;

    CTArray<float> m_trackerBuffer;
    int m_trackerFill = 0;
    int m_trackerPosition = 0;
    CTArray<float> m_scratch;

    float m_lowPeak = 0.0f;
    float m_previousPeak = 0.0f;
    float m_previousLowPeak = 0.0f;
    bool m_onsetFlag = false;
    bool m_previousOnsetFlag = false;

    float m_periodEstimate = 0.0f;
    float m_voicing = 0.0f;
};
