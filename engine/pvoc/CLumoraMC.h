#pragma once

#include "engine/resample/CTimeLineSteering.h"
#include "engine/pvoc/CLumoraMCIf.h"
#include "foundation/CTArray.h"
#include "foundation/CTBuffer.h"

class COnsetDetector;
class CPhaseVocoderCore;
class CFastResample;

// Time-stretches up to 48 channels by a factor of 0.1 to 10 with the phase
// vocoder core, one analysis hop at a time. The factor is quantised to the
// ratio of two integer hops. Internally stereo runs as mid and side (or left
// and right), three or more channels as a mix of them (the first pair as the
// stereo mid) followed by the channels;
// internal channel 0 carries the peak analysis that every channel shares.
// A pitch other than 1.0 resamples the output, with a drift correction that
// keeps it on its nominal time line.
class CLumoraMC final : public CLumoraMCIf
{
public:
    // mode kHalfHopMode selects the half hop (fftSize/8 instead of fftSize/4).
    static constexpr int kHalfHopMode = 2;

    CLumoraMC(int outputFrames, int channels, float sampleRate, int mode);
    ~CLumoraMC() override;
    CLumoraMC(const CLumoraMC&) = delete;
    CLumoraMC& operator=(const CLumoraMC&) = delete;

    // kStatusInvalidChannelCount for channels outside 1 .. 48,
    // kStatusOutOfMemory when an allocation fails. Called once; every other
    // operation needs it to have succeeded.
    VnlStatus initialise();

    int process(float** in, int frames, float** out) override;
    int getFramesNeeded() override;
    int setOutputFrames(int frames) override;
    int getMaxFramesNeededForFactors(float stretch, float pitch) override;
    // stretch x pitch, and the pitch, must lie in 0.1 .. 10; else
    // kStatusInvalidArgument and nothing changes.
    VnlStatus setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming) override;
    VnlStatus setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming) override;
    // The stretch alone, for a caller that shifts the pitch itself: the
    // resampling stays idle. As setFactorsKeepPitch at pitch 1.
    VnlStatus setStretch(float* stretch);
    void reset() override;
    int flush(float** out) override;
    int getReadOffset() override { return m_readOffset; }
    VnlStatus setStereoMode(int mode) override;
    VnlStatus setCutoffFrequency(float hz) override;
    std::int64_t getPosition() override;
    double getExactPosition() override;

    // The hits that the stretch places where they belong, on the time line of
    // the input pushed since the last reset; none without a detector.
    void setOnsets(const COnsetDetector* detector);

    int getInputHop() const { return m_inputHop; }
    int getOutputHop() const { return m_outputHop; }
    // Output frames of the next `hops` analysis hops.
    int plannedOutputFrames(int hops) const;
    int fftSize() const { return m_fftSize; }
    int internalChannels() const { return m_channels; }
    float ratio() const { return m_ratio; }
    // Kept within the room of the output buffers (16 x fftSize either side).
    void setReadOffset(int offset);
    void setPositionOffset(double offset) { m_positionOffset = offset; }
    // The stream runs at the ratio of the last factor change, and its position follows it.
    bool ratioApplied() const { return m_inverseRatio == m_appliedInverseRatio; }

private:
    // The output hop steps around `mean` (input hop x the product) so that
    // the stretch is exact on average; `output` is the even hop below it that
    // sizes the normalisation.
    struct Hops
    {
        int input;
        int output;
        double mean;
    };

    VnlStatus allocateBuffers();
    VnlStatus changeFactors(float stretch, float pitch, bool keepPitch, float* written, bool keepTiming);
    Hops quantise(float product) const;
    int takeOutputHop();
    void applyHops(Hops hops, float pitch, bool keepTiming);

    void appendInput(const float* const* in, int frames);
    void mixReference(const float* const* in, int at, int count);
    void handOut(float* const* out, int frames);
    void consumeInput(int frames);
    bool hasRoomFor(float stepRatio) const;
    bool hasInputForIteration() const;
    void padFirstIteration();
    int primingHops() const;
    void takeOverInverseRatio();
    void placeWritePointers();
    void primeCore();
    int resampleStep();
    void settleStep(int produced);
    bool iterate();
    void flushIteration();
    int flushLimit() const;

    CPhaseVocoderCore* m_core = nullptr;
    CTBuffer<float> m_input;
    // Per channel a block of front room and output; the views point past the room.
    CTBuffer<float> m_outputBlocks;
    CTArray<float*> m_output;
    CTArray<float*> m_writePointers;
    float m_ratio = 1.0f;
    float m_pitch = 1.0f;
    float m_resampleRatio = 1.0f;
    const float m_sampleRate;
    double m_inverseRatio = 1.0;
    double m_appliedInverseRatio = 1.0;
    const int m_callerChannels;
    const int m_channels;
    int m_inCapacity;
    const int m_outCapacity;
    int m_outputFrames;
    int m_inputFill = 0;
    int m_readOffset = 0;
    int m_flushedFrames = 0;
    int m_inputHop;
    int m_outputHop;
    int m_inStep;
    int m_outStep;
    double m_meanOutputHop;
    // The part of the mean output hop that the hops taken so far left out, 0 .. 1.
    double m_hopCarry = 0.0;
    const int m_fftSize;
    // Steers the resampled output onto its nominal time line.
    CTimeLineSteering m_timeLine;
    int m_tailBase = 0;
    int m_positionShift = 0;
    int m_cutoffBin;
    double m_positionOffset = 0.0;
    int m_firstCall = 1;
    const int m_halfHopMode;
    // Set by a factor change with a pitch of the vocoder's own: the next
    // iterations resample even at ratio 1.
    int m_forceResample = 0;
    CFastResample* m_resampler = nullptr;
    int m_stereoMode = 0;
};
