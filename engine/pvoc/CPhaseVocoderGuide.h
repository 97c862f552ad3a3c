#pragma once

#include "engine/pvoc/COnsetPlacement.h"
#include "engine/pvoc/CWindowSpanBias.h"
#include "engine/pvoc/FrameGuidance.h"

class COnsetDetector;

// Fills each frame's guidance from the reference channel's analysis and the
// history of the frames before it.
class CPhaseVocoderGuide
{
public:
    // Windows of `windowLength` samples; hits from `detector` (none without).
    void setWindowLength(int windowLength);
    void setOnsets(const COnsetDetector* detector);

    // The stream starts afresh.
    void reset();

    // A hop that only fills the window.
    void prime(int inputHop);

    // Starts a frame's guidance as the window moves on by a hop, at the
    // stretch ratio in force: where a hit in the window is placed. Called
    // once per analysed frame, before the analysis.
    FrameGuidance begin(int inputHop, float ratio);

    // Completes the frame's guidance from the reference channel's analysis:
    // its window and samples (`fftSize` each), the hop it read, the stretch
    // ratio in force and the peaks its frequencies found.
    void guide(FrameGuidance& guidance, const float* window, const float* frame, int fftSize, int inputHop, float ratio,
               int frequencyPeaks);

    // How much the span's phase bias changed since the last frame, radians,
    // for a partial `offset` radians per sample above its bin centre.
    double spanBiasChange(double offset) const;

private:
    void measureSpan(const float* window, const float* frame, int fftSize);
    float propagationRatio(int inputHop) const;
    FrameGuidance::Comparison comparison(float propagationRatio, int fftSize, int inputHop) const;

    COnsetPlacement m_onsets;
    // Which part of the reference's window held signal, this frame and the
    // one before.
    CWindowSpanBias m_spanBias;
    CWindowSpanBias m_previousSpanBias;
    // Frames guided since the stream started, counted up to 3.
    int m_streamFrames = 0;
    // The ratio and input hop in force one frame earlier; hop 0 before the
    // first frame.
    float m_lastRatio = 1.0f;
    int m_lastInputHop = 0;
};
