#include "metering/CPPM.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <cmath>

namespace vMetering
{
namespace
{
constexpr int kCalibrationChunk = 1024;

// Types 1 and 2: the attack pulls the reading up, below it the reading falls geometrically.
float riseAndFall(float* samples, int frames, int stride, float s, float a, float r)
{
    for (int i = 0; i < frames; ++i)
    {
        const float x = samples[i * stride];
        s = x > s ? (x - s) * a + s : s * r;
        samples[i * stride] = s;
    }
    return s;
}

// The release leaks in double precision: a coefficient of a few 1e-5 would
// otherwise lose most of its digits against a float reading.
float followPeak(float* samples, int frames, int stride, float s, float a, float r)
{
    const double keep = 1.0 - static_cast<double>(r);
    for (int i = 0; i < frames; ++i)
    {
        const float rise = std::fabs(samples[i * stride]) - s;
        const float d = rise > 0.0f ? rise : 0.0f;
        s = static_cast<float>(keep * static_cast<double>(s) + static_cast<double>(d * a));
        samples[i * stride] = s;
    }
    return s;
}

float defaultRelease(int type)
{
    switch (type)
    {
    case kMeterTypePPM5:
        return 2400.0f;
    case kMeterTypePPM10:
        return 2800.0f;
    default:
        return 1500.0f;
    }
}

// 250 seconds at the rate of the first calibration of the process, kept for
// every later one whatever its rate.
long long calibrationFrames(int sampleRate)
{
    static const long long frames = 250LL * sampleRate;
    return frames;
}
} // namespace

CPPM::CPPM(int sampleRate, int channels, int type) : CMetering(sampleRate, channels, type)
{
    CMetering::setTimeConstant(kAttack, type == kMeterTypePPM5 ? 5.0f : 10.0f);
    CMetering::setTimeConstant(kRelease, defaultRelease(type));
    if (isCalibratedPPM() && constructionStatus() == kStatusOk)
        calibrate();
}

VnlStatus CPPM::setTimeConstant(int index, float ms)
{
    const VnlStatus status = CMetering::setTimeConstant(index, ms);
    if (status == kStatusOk && isCalibratedPPM())
        calibrate();
    return status;
}

void CPPM::applyBallistics(float* buf, int frames)
{
    float* state = ballisticsState();
    const float a = attackCoefficient();
    const float r = releaseCoefficient();
    for (int c = 0; c < channels(); ++c)
    {
        state[c] = isCalibratedPPM() ? riseAndFall(buf + c, frames, channels(), state[c], a, r)
                                     : followPeak(buf + c, frames, channels(), state[c], a, r);
    }
}

// Every channel would see the same sine from the same start, so one channel
// measures the largest reading, a chunk at a time.
void CPPM::calibrate()
{
    const long long frames = calibrationFrames(sampleRate());
    const float rate = static_cast<float>(sampleRate());
    float chunk[kCalibrationChunk];
    float s = 0.0f;
    float largest = 0.0f;
    for (long long start = 0; start < frames; start += kCalibrationChunk)
    {
        const int n = static_cast<int>(std::min<long long>(kCalibrationChunk, frames - start));
        for (int i = 0; i < n; ++i)
            chunk[i] = std::sin(static_cast<float>(start + i) * 6.2831855f * 1000.0f / rate);
        vnlfFunctionTable.vnlfAbs(chunk, n);
        s = riseAndFall(chunk, n, 1, s, attackCoefficient(), releaseCoefficient());
        float chunkMax = 0.0f;
        int index = 0;
        vnlfFunctionTable.vnlfFindMax(chunk, &chunkMax, &index, n);
        largest = std::max(largest, chunkMax);
    }
    reset(false);
    setOutputGain(1.0f / (largest > 0.0f ? largest : 1.0f));
}
} // namespace vMetering
