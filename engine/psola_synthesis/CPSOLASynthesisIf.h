#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CPitchMarksIf;

class COnsetDetector;

namespace PSOLASynthForLumoraPro
{

// Pitch-synchronous overlap-add synthesis: rebuilds a multichannel signal from
// grains cut at the marks of a pitch-mark list, stretched in time by the
// stretch factor and, optionally, resampled by a pitch factor.
class CPSOLASynthesisIf : public CvnlfObject
{
public:
    ~CPSOLASynthesisIf() override = default;

    // Aligns the read position with the mark nearest to position.
    virtual int startAt(int position) = 0;
    // Back to the start of a stream, stretch and pitch 1.0.
    virtual int reset() = 0;
    // Follows a trim of the mark list by -delta records at its front.
    virtual int shiftMarkIndices(int delta) = 0;
    // Appends frames of input and delivers the requested output frames: 0, or
    // -1 when no usable mark is left (the input is kept) or the input cannot
    // grow to take the frames (nothing changes). input and output may be the same.
    virtual int process(const float* const* input, int frames, float* const* output) = 0;
    virtual int requestOutput(int frames) = 0;
    // Input frames still missing for the requested output, 0 when none, -1
    // when the marks run out. Changes nothing.
    virtual int getInputFramesNeeded() const = 0;
    // Returns the sinc table step, or -1 for a factor outside 1/16 .. 16.
    virtual int setPitchFactor(float pitchFactor) = 0;
    // Returns the new interpolate flag.
    virtual int setIntegerPlacement(int on) = 0;
    virtual void setStretchFactor(float stretchFactor) = 0;
    virtual void setTransientHandling(int on) = 0;
    virtual void setTransientSkip(int samples) = 0;
    virtual void setOnsetThreshold(float threshold) = 0;
    // The hits that grains are anchored on, found in the input whose time
    // line the marks follow `lead` frames later; none without a detector.
    virtual void setOnsets(const COnsetDetector* detector, int lead) = 0;
    virtual int getWritePosition() const = 0;
    // Period of the mark at the read position, -1 where it is unvoiced.
    virtual float getCurrentPeriod() const = 0;
    virtual float getCurrentEnergy() const = 0;
    virtual float getCurrentTrackerValue() const = 0;
    virtual void setHold(int on) = 0;
    virtual double getPosition() const = 0;
    // x plus the written but undelivered output mapped to input time.
    virtual void setReadPosition(double x) = 0;
    virtual void setOutputFrames(int frames) = 0;
    // Index of the mark used last.
    virtual int getCurrentMarkIndex() const = 0;
};

} // namespace PSOLASynthForLumoraPro

// Makes a synthesis that reads marks (not owned), delivers requestedFrames
// output frames per call and holds maxFrames frames per channel (131072 for 0).
// kStatusInvalidArgument for a null list, no channel or a negative count;
// kStatusOutOfMemory when an allocation fails.
VnlStatus createPSOLASynthesis(PSOLASynthForLumoraPro::CPSOLASynthesisIf** out, CPitchMarksIf* marks,
                               int requestedFrames, int channels, int maxFrames);
