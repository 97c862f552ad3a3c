#include "metering/TruePeakDetector.h"

#include "engine/resample/CSimpleUpsample.h"

#include <climits>

namespace vMetering
{
namespace
{
// The upsampler's delay in oversampled samples: it withholds this many over
// the factor input frames, by which its stream lags the input.
constexpr int kUpsamplerDelay = 48;
} // namespace

TruePeakDetector::~TruePeakDetector()
{
    release();
}

VnlStatus TruePeakDetector::setup(float sampleRate, float oversampledRate, int channels, int maxFrames)
{
    release();
    const VnlStatus check = OversampledPeaks::checkSetup(sampleRate, oversampledRate, channels, maxFrames);
    if (check != kStatusOk)
        return check;
    const int factor = sampleRate < 44100.0f ? 6 : 4;
    // One more than the largest block, for the reduction's look past its end.
    const long long length = (static_cast<long long>(factor) * maxFrames + 1 + 3) / 4 * 4;
    m_upsampler = new CSimpleUpsample();
    if (m_upsampler == nullptr || m_upsampler->init(channels, maxFrames, factor) != kStatusOk || length > INT_MAX ||
        m_peaks.allocate(channels, static_cast<int>(length)) != kStatusOk ||
        m_floor.allocate(channels, maxFrames, kUpsamplerDelay / factor) != kStatusOk)
    {
        release();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void TruePeakDetector::process(float** in, int frames, float** out)
{
    if (m_upsampler == nullptr || frames <= 0)
        return;
    m_floor.keep(in, frames);
    const int n = m_upsampler->process(in, frames, m_peaks.buffers());
    m_peaks.reduce(n, frames, out);
    m_floor.apply(out, frames);
}

void TruePeakDetector::release()
{
    delete m_upsampler;
    m_upsampler = nullptr;
    m_peaks.release();
    m_floor.release();
}
} // namespace vMetering
