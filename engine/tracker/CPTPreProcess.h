#pragma once

#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CResampleBase;
class CRingBuffer;
namespace vTESSARO
{
class CEqIf;
}

// The pitch tracker's front end: averages the channels, resamples the mono
// signal to 11025 Hz, band-limits it and appends it to the tracker's ring.
class CPTPreProcess final : public CvnlfObject
{
public:
    // Input frames one call takes at most; its output always fits the
    // tracker's ring next to an unanalysed frame.
    static constexpr int kMaxFrames = 4096;
    static constexpr int kOutputRate = 11025;

    CPTPreProcess(int inputRate, int channels);
    ~CPTPreProcess() override;
    CPTPreProcess(const CPTPreProcess&) = delete;
    CPTPreProcess& operator=(const CPTPreProcess&) = delete;

    // samples: *frames interleaved frames (at most kMaxFrames, else nothing
    // happens and *frames becomes 0). *frames becomes the count of samples
    // appended to ring. The caller's samples are left as they are.
    void process(const float* samples, CRingBuffer* ring, int* frames);

    void reset();

    // Input frames the next call needs to append outputSamples samples.
    int inputFramesFor(int outputSamples) const;


private:
    void averageChannels(const float* samples, int frames);

    const int m_inputRate;
    const int m_channels;
    CResampleBase* m_resampler = nullptr;
    vTESSARO::CEqIf* m_lowPass = nullptr;
    vTESSARO::CEqIf* m_highPass = nullptr;
    // The mono signal, then its resampled copy: scratch of its own, sized for
    // the largest call, so that a rate below 11025 Hz never writes past the
    // caller's buffer.
    CTArray<float> m_mono;
    CTArray<float> m_resampled;
};

// Resampler (quality 3), low-pass (4000 Hz) and high-pass (30 Hz) for the
// input rate; kStatusOutOfMemory when any of them fails, kStatusInvalidSampleRate
// or kStatusInvalidChannelCount for a rate or channel count below 1.
VnlStatus createPTPreProcess(CPTPreProcess** out, int inputRate, int channels);
VnlStatus destroyPTPreProcess(CPTPreProcess** p);
