#pragma once

#include "foundation/VnlStatus.h"

// The engine's configuration interface; every operation but the three that
// only a block-size-free engine would answer forwards to the orchestrator's
// operation of the same name.
class CLumoraProIf
{
public:
    virtual ~CLumoraProIf() = default;

    // Answered with 0 by an engine that works in whole engine blocks only.
    virtual int process(float** in, int frames, float** out) = 0;
    virtual int getFramesNeeded() = 0;
    // Answered with 0 by an engine whose block sizes follow from its sample rate.
    virtual int setBlockSize(int frames) = 0;
    virtual int getMaxFramesNeededForFactors(float stretch, float pitch) = 0;
    virtual VnlStatus setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming) = 0;
    virtual VnlStatus setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming) = 0;
    virtual void reset() = 0;
    virtual int flushBlock(float** out) = 0;
    // Answered with 0 by an engine that keeps no output between blocks.
    virtual int getBufferedFrames() = 0;
    virtual VnlStatus setStereoMode(int mode) = 0;
    virtual VnlStatus setFormantFactor(float factor) = 0;
    virtual VnlStatus setEnvelopeOrder(int order) = 0;
    virtual double getPosition() = 0;
};
