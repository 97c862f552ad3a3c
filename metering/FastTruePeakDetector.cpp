/*
 * Runs each block through a Hermite resampler stepping less than one input frame per output
 * sample, reduces that stream to one peak per frame, then raises each peak to the magnitude of the
 * input sample that the resampler lags behind. process does nothing until setup has succeeded.
 */
#include "metering/FastTruePeakDetector.h"

#include "engine/resample/CFastResample.h"

#include <climits>
#include <cmath>

namespace vMetering
{
namespace
{
constexpr int kHermite = 1;
// The resampler interpolates two input frames behind its position.
constexpr int kResamplerLag = 2;
} // namespace

FastTruePeakDetector::~FastTruePeakDetector()
{
    release();
}

VnlStatus FastTruePeakDetector::setup(float sampleRate, float oversampledRate, int channels, int maxFrames)
{
    release();
    const VnlStatus check = OversampledPeaks::checkSetup(sampleRate, oversampledRate, channels, maxFrames);
    if (check != kStatusOk)
        return check;
    m_resampler = new CFastResample(channels, maxFrames, kHermite);
    // Input frames per oversampled sample; at 4.13 times the rate the step is about 0.242.
    m_step = 1.0f / (oversampledRate / sampleRate);
    // A call of maxFrames yields at most ceil(maxFrames / step) samples; the
    // reduction may look one past the last of them.
    const double longest = std::ceil(static_cast<double>(maxFrames) / static_cast<double>(m_step)) + 1.0;
    // Rounded up to a multiple of 4 floats, e.g. a longest of 10 gives 12.
    const double length = std::ceil(longest / 4.0) * 4.0;
    if (m_resampler == nullptr || m_resampler->init() != kStatusOk || length > INT_MAX ||
        m_peaks.allocate(channels, static_cast<int>(length)) != kStatusOk ||
        m_floor.allocate(channels, maxFrames, kResamplerLag) != kStatusOk)
    {
        release();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void FastTruePeakDetector::process(float** in, int frames, float** out)
{
    if (m_resampler == nullptr || frames <= 0)
        return;
    // Must come before the resampler and reduction, since out may be in and reduce overwrites it.
    m_floor.keep(in, frames);
    const int n = m_resampler->process(in, frames, m_peaks.buffers(), m_step);
    m_peaks.reduce(n, frames, out);
    m_floor.apply(out, frames);
}

void FastTruePeakDetector::release()
{
    delete m_resampler;
    m_resampler = nullptr;
    m_peaks.release();
    m_floor.release();
}
} // namespace vMetering
