#pragma once

#include "engine/pvoc/CPhaseVocoderGuide.h"
#include "engine/pvoc/FrameGuidance.h"
#include "engine/ring/CSlidingBlock.h"
#include "foundation/CTArray.h"
#include "foundation/VnlStatus.h"

#include <algorithm>

class CvnlfFFT_If;

// The spectral engine of the multichannel phase vocoder. Per analysis hop it
// analyses every channel; the reference channel 0 then measures its phase
// advances, finds its peaks, is guided for the frame (FrameGuidance), decides
// per peak whether to restart or propagate, and locks every bin to its peak's
// rotation; every other channel takes the reference's rotations, which keeps
// the phase differences between channels at every bin; last, every channel
// is resynthesised by overlap-add. Percussive onsets are placed where the
// stretch maps them (COnsetPlacement) rather than repeated by every frame
// that holds them.
//
// The structure and its three index arrays raise std::bad_alloc when the
// hooks have no memory; every other buffer reports kStatusOutOfMemory.
class CPhaseVocoderCore
{
public:
    CPhaseVocoderCore() = default;
    ~CPhaseVocoderCore();
    CPhaseVocoderCore(const CPhaseVocoderCore&) = delete;
    CPhaseVocoderCore& operator=(const CPhaseVocoderCore&) = delete;

    // windowLength a power of two of at least 8, hops within 1 .. windowLength,
    // oversampling a power of two, channels at least 1; else
    // kStatusInvalidArgument. Called once.
    VnlStatus initialise(int windowLength, int outputHop, int inputHop, int normHop, int oversampling, int channels);

    // Takes effect when a hop changes or before the first frame. Every output
    // sample is divided by the window energy that actually reached it, so a
    // change of hop keeps the level.
    VnlStatus setHops(int windowLength, int outputHop, int inputHop, int normHop, float ratio);

    // The output hop of the frames from the next one on, at the input hop in
    // force: steps around a fractional mean hop keep the stretch exact. The
    // frame after the next propagates its phases over this hop.
    void setOutputHop(int outputHop);

    // Band limit: bins from `bin` up are not resynthesised (clamped to 0 .. G).
    void setMaxBin(int bin);

    // The reference channel only leads the others' phases (the added mix of
    // three or more channels): its frames are analysed, never resynthesised,
    // and its output is left alone.
    void setReferenceAnalysedOnly(bool on) { m_referenceAnalysedOnly = on; }

    // The hits that frames place; none without a detector.
    void setOnsets(const COnsetDetector* detector) { m_guide.setOnsets(detector); }

    // One hop: reads inputHop samples from every input[c] and writes
    // outputHop samples to every output[c].
    void processFrame(const float* const* input, float* const* output);

    // Reads a hop of every channel into its analysis frame without analysing it.
    void primeFrame(const float* const* input);

    // Forgets the analysis history; hops, window and normalisation stay.
    VnlStatus reset();

    int peakCount() const { return m_peakCount; }
    const int* peaks() const { return m_peaks; }
    const int* regionPeak() const { return m_regionPeak; }
    // The reference channel's phase rotation at each peak bin of the last frame.
    const float* rotation() const { return m_rotation; }
    // Per peak of the last frame: whether and why it restarted from its analysis phase.
    const FrameGuidance::Restart* restarts() const { return m_restart; }
    const FrameGuidance& guidance() const { return m_guidance; }
    const float* analysisSpectrum(int channel) const { return m_channel[channel].spectrum; }
    const float* synthesisSpectrum(int channel) const { return m_channel[channel].synthSpectrum; }
    int maxBin() const { return m_maxBin; }
    int frameCount() const { return m_frameCount; }

private:
    struct Channel
    {
        CTArray<float> spectrum;
        CTArray<float> synthSpectrum;
        CSlidingBlock analysisFrame;
        CSlidingBlock overlap;
        // Frame and overlap hold +0.0 only.
        bool quiet;
        // The hop in progress is skipped.
        bool skipped;
        // Synthesis spectrum entries from here on hold zero.
        int silentFrom;
    };

    VnlStatus allocateBuffers();
    void allocateIndexArrays();
    void buildWindow(int inputHop);
    void buildLeaveOutFade();
    void buildExpectedAdvance();
    void primeOverlapEnergy();
    void advanceOverlapEnergy();

    bool skipsHop(int c, const float* input) const;
    void takeHop(int c, const float* input);
    void analyseChannels(const float* const* input);
    void transformWholeReference();
    void transform(int c, float gain);
    void windowFrame(int c);
    float& frameSample(int i);
    void leaveOut();
    float leftOutGain() const;
    void zeroFrameSpan(int from, int to);
    void leadWithReference();
    void measureReferencePhases();
    void keepReferencePhases();
    void completeReferencePhases();
    // Phases are taken below the band limit only, and bin 0 always.
    int phasedBins() const { return std::max(m_maxBin, 1); }
    void measureEdges(int c);
    void pickPeaksAndGuide();
    void decideRestarts();
    float regionChange(int j, const float* compare) const;
    bool measuresDc(int bin) const;
    void lockReferencePeaks();
    float towardAnalysisPhase(int bin, float propagated) const;
    void restartOnOnset();
    double partialOffset(int bin) const;
    void propagateEveryBin();
    void turnTo(int bin, float peakPhase);
    // The bin whose rotation turns bin k: its region's peak, or in an onset's
    // frames that turn every bin on its own, the bin itself.
    int regionOf(int k) const { return m_guidance.onset.turnsEveryBin() ? k : m_regionPeak[k]; }
    float spanCorrection(int bin) const;
    double binOffset(int bin) const;
    void followReference(int c);
    void setTurn(int bin, float rotation);
    void keepSynthesisPhases();
    void rotateSpectrum(int c);
    void synthesiseChannels(float* const* output);
    void passOverlap(int c, float* output);
    void synthesise(int c, float* output);

    int m_frameCount = 0;
    bool m_referenceAnalysedOnly = false;
    int m_fftSize = 0;
    int m_outputHop = 0;
    int m_inputHop = 0;
    int m_normHop = 0;
    int m_maxBin = 0;
    int m_fftLength = 0;
    int m_halfLength = 0;
    int m_channels = 0;
    int m_peakCount = 0;

    CTArray<int> m_regionPeak;
    CTArray<int> m_peaks;
    CTArray<int> m_peakScratch;

    CTArray<Channel> m_channel;
    CTArray<float> m_magnitude;
    CTArray<float> m_previousMagnitude;
    CTArray<float> m_olderMagnitude;
    CTArray<float> m_phase;
    // The reference channel's analysis and synthesis phases of its last frame:
    // its next frame measures and propagates from them, the other channels
    // of the same hop lock to them.
    CTArray<float> m_referencePhase;
    // m_referencePhase holds the last frame's phases below this bin; the
    // spectrum they were taken from holds the rest.
    int m_phasedBins = 0;
    const float* m_phaseSource = nullptr;
    CTArray<float> m_advance;
    CTArray<float> m_rotation;
    CTArray<float> m_rotationCos;
    CTArray<float> m_rotationSin;
    CTArray<float> m_referenceSynthesisPhase;
    CTArray<FrameGuidance::Restart> m_restart;
    CPhaseVocoderGuide m_guide;
    FrameGuidance m_guidance;
    float m_ratio = 1.0f;
    CSlidingBlock m_overlapEnergy;
    CTArray<float> m_outputGain;
    CTArray<float> m_expectedAdvance;
    CTArray<float> m_window;
    // m_window times the 1/G the analysis spectrum takes, and times the 1/2
    // the inverse transform's output takes.
    CTArray<float> m_analysisWindow;
    CTArray<float> m_synthesisWindow;
    // From 1 down towards 0 over the samples ahead of a part left out of the analysis.
    CTArray<float> m_leaveOutFade;
    // m_windowSums[i]: the window's sum over its first i samples.
    CTArray<double> m_windowSums;
    CTArray<float> m_work;
    // The reference's whole frame, transformed besides the part analysed when
    // an onset is left out of it, and its phases.
    CTArray<float> m_wholeSpectrum;
    CTArray<float> m_wholePhase;
    CvnlfFFT_If* m_fft = nullptr;
};

// Sets *out to null, then to a new core allocated through the hooks; raises
// std::bad_alloc when they have no memory.
VnlStatus createPhaseVocoderCore(CPhaseVocoderCore** out);

// Frees every buffer and the core; a null core does nothing.
void destroyPhaseVocoderCore(CPhaseVocoderCore* core);
