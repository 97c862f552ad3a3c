#pragma once

#include "engine/tracker/PitchTrackResult.h"
#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CvnlfFFT_If;

// One frame of the pitch tracker: a windowed spectrum, its peaks emphasised
// and autocorrelated over frequency (a harmonic spacing shows as a peak at
// the f0 bin), a harmonic product and a harmonic sum to choose the bin, an
// octave check against the last reported values, and a voicing decision.
class CPTAnalysisNew final : public CvnlfObject
{
public:
    CPTAnalysisNew(int sampleRate, int fftSize, int windowLength);
    ~CPTAnalysisNew() override;
    CPTAnalysisNew(const CPTAnalysisNew&) = delete;
    CPTAnalysisNew& operator=(const CPTAnalysisNew&) = delete;

    // frame: windowLength samples, windowed in place.
    void analyse(float* frame, PitchTrackResult* out);
    void reset();

private:
    static constexpr int kHistory = 10;

    float measureLevel(const float* frame) const;
    void magnitudeSpectrum(float* frame);
    void emphasisePeaks();
    void autocorrelateEmphasis();
    void normalise();
    void cutBelowFirstMinimum();
    int harmonicProductPeak();
    int harmonicSumPeak();
    int checkOctave(int a0, int a2);
    float spreadAt(int a) const;
    float harmonicity(int a, float spread, float level) const;
    float vertexOffset(int a) const;
    float reportedF0(int a) const;
    // Voicing decision and the f0 history; returns the reported voicing.
    float decide(int a, float voicing, float* f0);
    int binOf(float hz) const;
    float hzOf(float bin) const { return bin * m_binHz; }
    static int firstMaximum(const float* values, int count);

    const float m_sampleRate;
    const int m_fftSize;
    const int m_half;
    const int m_windowLength;
    const float m_binHz;
    const int m_minBin;
    const int m_startBin;
    const int m_bin25Hz;
    CTArray<float> m_window;
    CTArray<float> m_spectrum;
    CTArray<float> m_emphasis;
    CTArray<float> m_product;
    CTArray<float> m_harmonicSum;
    CTArray<float> m_magnitude;
    CvnlfFFT_If* m_fft = nullptr;
    CvnlfFFT_If* m_correlationFft = nullptr;
    float m_previousLevel = 0.0f;
    float m_previousF0 = 0.0f;
    float m_lastReportedF0 = 0.0f;
    float m_history[kHistory] = {};
    bool m_octaveFlag = false;
};

// fftSize a power of two from 512 to 65536, windowLength a multiple of 4 from
// 16 to fftSize, sampleRate at least 1; else kStatusInvalidArgument.
VnlStatus createPTAnalysis(CPTAnalysisNew** out, int sampleRate, int fftSize, int windowLength);
