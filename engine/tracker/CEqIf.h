#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

namespace vTESSARO
{
// A multichannel biquad whose parameters may change at any time and take
// effect at the next processing call.
class CEqIf : public CvnlfObject
{
public:
    // createEQ's designs.
    enum Type
    {
        kLowShelf = 0,
        kHighShelf = 1,
        kPeak = 2,
        kLowPass = 3,
        kHighPass = 4,
        kOnePoleLowPass = 6,
    };

    // One array per channel; in and out may be the same.
    virtual void process(float** in, float** out, int frames) = 0;
    // Interleaved frames; src and dst may be the same buffer.
    virtual void processInterleaved(const float* src, float* dst, int frames) = 0;
    virtual int setParams(float frequencyHz, float gainDb, float q) = 0;
    // Each non-null pointer receives the value the filter currently runs with.
    virtual int getParams(float* frequencyHz, float* gainDb, float* q) = 0;
    virtual int getType() = 0;
    // Clears the filter state; coefficients and parameters stay.
    virtual void reset() = 0;
    ~CEqIf() override = default;
};
} // namespace vTESSARO

// Designs (type): a CEqIf::Type, the low- and high-pass ones Butterworth; any
// other type passes the signal through, as does a design that would not be
// stable (a frequency outside the band, a Q of 0). Type 5 has no design and is
// refused (kStatusInvalidArgument), as are a sample rate below 1 Hz and a
// channel count below 1.
VnlStatus createEQ(vTESSARO::CEqIf** out, int sampleRate, int channels, int type);
// Deletes *p and clears it; a null pointer is not an error.
VnlStatus destroyEQ(vTESSARO::CEqIf** p);
