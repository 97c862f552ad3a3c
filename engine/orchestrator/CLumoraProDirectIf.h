#pragma once

#include "engine/EngineLimits.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// The engine orchestrator as the real-time pitcher drives it: whole engine
// blocks of per-channel float arrays.
class CLumoraProDirectIf : public CvnlfObject
{
public:
    ~CLumoraProDirectIf() override = default;

    virtual int processFirstBlock(float** in, int frames, float** out) = 0;
    virtual int getLatency() = 0;
    virtual int processFirstBlockLeadIn(float** in, int frames, float** out, int leadFrames) = 0;
    virtual int processStep() = 0;
    virtual VnlStatus pushInput(float** in, int frames) = 0;
    virtual int pullOutput(float** out) = 0;
    virtual int getNumSteps() = 0;
    virtual int getOutputFrames() = 0;
    virtual int getMaxFramesNeeded() = 0;
    virtual int getFramesNeeded() = 0;
    // Not a pure query: it measures the most input frames a block takes at
    // these factors by running the engine on them, so it brings the previous
    // factors back and starts the stream over as reset() does. -1, with
    // nothing changed, when the factors are refused.
    virtual int getMaxFramesNeededForFactors(float stretch, float pitch) = 0;
    virtual VnlStatus setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming) = 0;
    virtual VnlStatus setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming) = 0;
    virtual void reset() = 0;
    virtual double getPosition() = 0;
    virtual int flushBlock(float** out) = 0;
    virtual VnlStatus setStereoMode(int mode) = 0;
    virtual VnlStatus setFormantFactor(float factor) = 0;
    virtual VnlStatus setEnvelopeOrder(int order) = 0;

    // One engine block: push, every step, pull. The frames produced; -1 when
    // the push is refused or a step has no output yet, and then the next
    // push appends behind what the block took.
    int runBlock(float** in, int frames, float** out);
};

// Creates the orchestrator for channels (1 to 48) at sampleRate (8000 to 384000 Hz); mode 0 or 1.
VnlStatus createProDirect(CLumoraProDirectIf** out, int channels, float sampleRate, int mode);
