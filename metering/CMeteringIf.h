#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

enum MeterType : int
{
    kMeterTypePPM = 0,
    kMeterTypePPM5 = 1,
    kMeterTypePPM10 = 2,
    kMeterTypeRMS = 3,
    kMeterTypeVU = 4,
    kMeterTypeLEQA = 5,
    kMeterTypeLeq1770 = 6,
    kMeterTypeFastTruePeak = 7,
    kMeterTypeTruePeak = 8,
};

// A level meter over interleaved frames (frame i of channel c at i x channels + c).
// Time-constant index 0 is the attack, 1 the release; peak set 0 holds each
// channel's largest output of the last process call, set 1 the largest since
// creation or the last reset.
class CMeteringIf : public CvnlfObject
{
public:
    static VnlStatus createInstance(CMeteringIf** out, int sampleRate, int channels, MeterType type);
    static VnlStatus destroyInstance(CMeteringIf** meter);

    // in and out may be the same buffer.
    virtual int process(const float* in, float* out, int frames) = 0;
    virtual int preProcess(const float* in, float* out, int frames) = 0;
    virtual VnlStatus setTimeConstant(int index, float ms) = 0;
    virtual float getTimeConstant(int index) const = 0;
    virtual int setDenormalNoise(bool enabled) = 0;
    virtual bool getDenormalNoise() const = 0;
    virtual int setOutputInDb(bool enabled) = 0;
    virtual bool getOutputInDb() const = 0;
    virtual int getPeak(int set, float* out) const = 0;
    virtual int reset(bool keepState) = 0;
};
