#pragma once

#include "engine/EngineLimits.h"
#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

#include <cstdint>

class COnsetDetector;
class CSpectralEnvelope;
class CvnlfFFT_If;

// First stage of the engine: cuts every channel into half-overlapping frames,
// optionally moves the formants by warping the spectral envelope, and splits
// each frame at a bin chosen from its spectral centroid (never above the
// cutoff bin): the low band feeds the phase vocoder, the high band the PSOLA
// stages. With the formant factor at 1.0 the two bands add up to the input
// delayed by half a frame.
class CFFTSplit final : public CvnlfObject
{
public:

    // Arguments as checked by createFFTSplit.
    CFFTSplit(int sampleRate, int channels, float cutoffHz, int frameSize, int capacity);
    ~CFFTSplit() override;
    CFFTSplit(const CFFTSplit&) = delete;
    CFFTSplit& operator=(const CFFTSplit&) = delete;

    // Appends frames samples of every channel of in (plus offset), or one hop
    // of silence when in is null, and writes one hop to lowOut[c] and
    // highOut[c] for every frame that completes. Returns the frames written
    // per channel, a multiple of the hop.
    int process(float** in, float** lowOut, float** highOut, int frames, float offset);

    // Back to the start state; cutoff, envelope order and buffers stay.
    void reset();

    // Takes effect with the next frame. NaN, infinite, zero or negative
    // factors name no warp and are ignored.
    void setFormantFactor(float factor);

    // Clamped to 16 .. N/4 (N/4 wins when below 16).
    void setEnvelopeOrder(int order);

    // The hits ahead of which a warped frame stays unwarped, on the time
    // line of the input appended since the last reset; none without.
    void setOnsets(const COnsetDetector* onsets) { m_onsets = onsets; }

    // Upper limit of the split bin, floorf(N hz / sampleRate) within 0 .. N/2.
    void setCutoffFrequency(float hz);

    int getFrameSize() const { return m_frameSize; }
    int getHop() const { return m_hop; }
    int getMaxFrames() const { return m_maxFrames; }
    int getChannels() const { return m_channels; }
    int getCutoffBin() const { return m_cutoffBin; }
    int getEnvelopeOrder() const { return m_envelopeOrder; }
    int getWarpStart() const { return m_warpStart; }
    float getFormantFactor() const { return m_formantFactor; }
    // Split bin of the last frame processed (of the last channel).
    int getLastSplitBin() const { return m_lastSplitBin; }

private:
    bool allocateBuffers();
    void computeWindows();
    void appendInput(float** in, int start, int frames, float offset);
    int processCompleteFrames(float** lowOut, float** highOut, int written);
    void consumeInput(int frames);
    void runFrame(int channel, const float* input, float* lowOut, float* highOut);
    bool silentFrame(int channel, const float* input);
    void processFrame(int channel, const float* input);
    void warpFrame();
    int hitInFrame() const;
    void unwarpAhead(const float* input, int onset);
    void setWarpFactor(float factor);
    void emitHop(int channel, float* lowOut, float* highOut);
    void emitBand(float* band, float* out) const;
    int measureSplitBin();
    int splitBinFor(float power, float weighted) const;
    void clearBelow(int bin);

    const float m_sampleRate;
    float m_formantFactor = 1.0f;
    const int m_channels;
    int m_inputFill;
    // The input time line of the buffers' first frame, and of the frame in hand.
    std::int64_t m_bufferStart;
    std::int64_t m_frameStart = 0;
    const int m_maxFrames;
    const int m_frameSize;
    const int m_hop;
    int m_cutoffBin = 0;
    int m_envelopeOrder = 0;
    int m_warpStart = 0;
    int m_lastSplitBin = 0;
    // The channel's overlap-add buffers hold +0.0 only.
    bool m_quiet[kMaxEngineChannels] = {};
    // The second half of the channel's last frame held +0.0 only.
    bool m_tailSilent[kMaxEngineChannels] = {};
    CTArray<float> m_input[kMaxEngineChannels];
    CTArray<float> m_lowBand[kMaxEngineChannels];
    CTArray<float> m_highBand[kMaxEngineChannels];
    CTArray<float> m_frame;
    CTArray<float> m_work;
    CTArray<float> m_envelope;
    CTArray<float> m_window;
    // window² × N: what analysis, transform and synthesis make of an
    // unchanged frame, applied directly when there is nothing to warp.
    CTArray<float> m_passGain;
    // Per bin, the bin whose envelope the warp applies; -1 past the spectrum.
    CTArray<int> m_warpSource;
    CvnlfFFT_If* m_fft = nullptr;
    CSpectralEnvelope* m_spectralEnvelope = nullptr;
    const COnsetDetector* m_onsets = nullptr;
};

// sampleRate below 8000: kStatusInvalidSampleRate; channels outside 1 .. 48:
// kStatusInvalidChannelCount; frameSize not a power of two of at least 4 or a
// negative maxFrames: kStatusInvalidArgument. maxFrames 0 gives 32 × frameSize;
// any capacity is raised to two frames.
VnlStatus createFFTSplit(CFFTSplit** out, int sampleRate, int channels, float cutoffHz, int frameSize, int maxFrames);
