#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

#include <cstdint>

// The multichannel phase-vocoder time stretcher as the orchestrator drives
// it: one float array per channel, a fixed number of output frames per call.
class CLumoraMCIf : public CvnlfObject
{
public:
    ~CLumoraMCIf() override = default;

    // Appends the input, runs hops until outputFrames frames are ready and
    // writes them to out: 0, or -1 when not enough output exists (out untouched).
    // in may be null (no input; with fewer than one hop buffered this flushes).
    virtual int process(float** in, int frames, float** out) = 0;
    // Input frames the next process call needs for outputFrames frames.
    virtual int getFramesNeeded() = 0;
    virtual int setOutputFrames(int frames) = 0;
    // Frames needed under the quantisations of stretch x pitch; -1 on refusal.
    virtual int getMaxFramesNeededForFactors(float stretch, float pitch) = 0;
    // Both quantise stretch x pitch to a ratio of hops, keep one factor and
    // write the other back, so that their product is the quantised one.
    virtual VnlStatus setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming) = 0;
    virtual VnlStatus setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming) = 0;
    virtual void reset() = 0;
    // One hop without input; frames written, or -1.
    virtual int flush(float** out) = 0;
    virtual int getReadOffset() = 0;
    // 1: left and right as they are; any other value: mid and side. Stereo only.
    virtual VnlStatus setStereoMode(int mode) = 0;
    virtual VnlStatus setCutoffFrequency(float hz) = 0;
    // Input-time position of the next frame handed out.
    virtual std::int64_t getPosition() = 0;
    // The same to a fraction of a frame: getPosition() drops the fractions of
    // the shift between the frames' centres that the ratio makes, and of itself.
    virtual double getExactPosition() = 0;

protected:
    CLumoraMCIf() = default;
};
