/*
 * Builds the A-weighting approximation as two biquads handed to the weighted meter, checks that a
 * rate can hold the band-pass centre, and replaces the rectify step so that the weighted signal
 * becomes a floored absolute value before the RMS meter squares it.
 */
#include "metering/CLEQA.h"

#include "foundation/VnlfFunctionTable.h"

#include <cmath>

namespace vMetering
{
namespace
{
constexpr float kSquareFloor = 1e-17f;
constexpr float kCentreRadiansPerSecond = 16964.6016f; // 2 pi 2700 Hz
constexpr float kPi = 3.14159265f;

// 2700 Hz, Q 0.25, scaled so that the cascade passes 1 kHz at 0 dB.
CWeightedMeter::Biquad bandPass(int sampleRate)
{
    const float w = kCentreRadiansPerSecond / static_cast<float>(sampleRate);
    // alpha = sin(w) / (2Q) with Q 0.25 gives 2 sin(w); b1 is zero and b2 = -b0, the band-pass
    // form.
    const float alpha = 2.0f * std::sin(w);
    const float a0 = 1.0f + alpha;
    const float b0 = alpha * 1.1614486f / a0;
    return {b0, 0.0f, -b0, 2.0f * std::cos(w) / a0, -(1.0f - alpha) / a0};
}

// 120 Hz, Q 0.7071.
CWeightedMeter::Biquad highPass(int sampleRate)
{
    const float w = 753.982239f / static_cast<float>(sampleRate);
    const float cs = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    const float b0 = (1.0f + cs) * 0.5f / a0;
    return {b0, -(1.0f + cs) / a0, b0, 2.0f * cs / a0, -(1.0f - alpha) / a0};
}
} // namespace

CLEQA::CLEQA(int sampleRate, int channels, int type)
    : CWeightedMeter(sampleRate, channels, type, bandPass(sampleRate), highPass(sampleRate))
{
}

bool CLEQA::acceptsRate(int sampleRate)
{
    // w must stay below pi for the design to hold; at 44100 Hz w is about 0.385.
    return kCentreRadiansPerSecond / static_cast<float>(sampleRate) < kPi;
}

void CLEQA::rectify(float* buf, int frames)
{
    const int count = frames * channels();
    weight(buf, frames);
    vnlfFunctionTable.vnlfAbs(buf, count);
    vnlfFunctionTable.vnlfAddScalar(buf, kSquareFloor, count);
    CRMS::rectify(buf, frames);
}
} // namespace vMetering
