#pragma once

#include "metering/OversampledPeaks.h"
#include "metering/SamplePeakFloor.h"

#include "foundation/VnlStatus.h"

class CSimpleUpsample;

namespace vMetering
{
// Estimates the peak between samples by polyphase FIR oversampling: by 4, or
// by 6 below 44100 Hz. The oversampled grid lies half a step off the input
// samples, so each frame's estimate is raised to at least its sample's
// magnitude.
class TruePeakDetector
{
public:
    TruePeakDetector() = default;
    ~TruePeakDetector();
    TruePeakDetector(const TruePeakDetector&) = delete;
    TruePeakDetector& operator=(const TruePeakDetector&) = delete;

    // oversampledRate is only checked: the rate follows from the factor.
    VnlStatus setup(float sampleRate, float oversampledRate, int channels, int maxFrames);

    // Writes frames true peaks per channel to out unless it is null; out may
    // be in. frames must stay within the maxFrames of setup. The first frames
    // fill the filter's delay and read 0.
    void process(float** in, int frames, float** out);

    void release();

private:
    CSimpleUpsample* m_upsampler = nullptr;
    OversampledPeaks m_peaks;
    SamplePeakFloor m_floor;
};
} // namespace vMetering
