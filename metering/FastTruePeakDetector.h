#pragma once

#include "metering/OversampledPeaks.h"
#include "metering/SamplePeakFloor.h"

#include "foundation/VnlStatus.h"

class CFastResample;

namespace vMetering
{
// Estimates the peak between samples by Hermite interpolation at a free
// oversampled rate, each frame's estimate raised to at least its sample's
// magnitude. Its accuracy is stated with the meter type that uses it.
class FastTruePeakDetector
{
public:
    FastTruePeakDetector() = default;
    ~FastTruePeakDetector();
    FastTruePeakDetector(const FastTruePeakDetector&) = delete;
    FastTruePeakDetector& operator=(const FastTruePeakDetector&) = delete;

    VnlStatus setup(float sampleRate, float oversampledRate, int channels, int maxFrames);

    // Writes frames true peaks per channel to out unless it is null; out may
    // be in. frames must stay within the maxFrames of setup.
    void process(float** in, int frames, float** out);

    void release();

private:
    CFastResample* m_resampler = nullptr;
    float m_step = 1.0f;
    OversampledPeaks m_peaks;
    SamplePeakFloor m_floor;
};
} // namespace vMetering
