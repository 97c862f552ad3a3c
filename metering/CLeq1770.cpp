/*
 * Builds the two K-weighting stages for the weighted meter. At 48 kHz both come from fixed tables,
 * and at any other accepted rate they are designed from tan(pi fc / fs). Linear output is the mean
 * square times the output gain, and dB output goes through the RMS meter's power path.
 */
#include "metering/CLeq1770.h"

#include "foundation/VnlfFunctionTable.h"

#include <cmath>

namespace vMetering
{
namespace
{
constexpr double kPiShelfCorner = 5284.0787256905105; // pi 1681.97 Hz
constexpr double kHalfPi = 1.5707963267948966;

bool isPublishedRate(int sampleRate)
{
    // Only exactly 48000 takes the fixed coefficients; 44100 and 96000 are designed.
    return static_cast<float>(sampleRate) == 48000.0f;
}

// The feedback terms of a second-order section designed through tan(pi fc / fs).
void setFeedback(CWeightedMeter::Biquad& stage, double k, double q)
{
    // c1 and c2 hold the negated feedback terms, because the stage's recursion adds them.
    const double a0 = 1.0 + k / q + k * k;
    stage.c1 = static_cast<float>(-2.0 * (k * k - 1.0) / a0);
    stage.c2 = static_cast<float>(-(1.0 - k / q + k * k) / a0);
}

// High shelf of about +4 dB above 1.7 kHz.
CWeightedMeter::Biquad preFilter(int sampleRate)
{
    if (isPublishedRate(sampleRate))
        return {1.5351249f, -2.6916962f, 1.1983929f, 1.6906593f, -0.73248076f};
    const double k = std::tan(kPiShelfCorner / sampleRate);
    const double q = 0.7071752369554196;
    const double vh = 1.584864701130855;
    const double vb = 1.258720930232562;
    const double a0 = 1.0 + k / q + k * k;
    CWeightedMeter::Biquad stage{static_cast<float>((vh + vb * k / q + k * k) / a0),
                                 static_cast<float>(2.0 * (k * k - vh) / a0),
                                 static_cast<float>((vh - vb * k / q + k * k) / a0), 0.0f, 0.0f};
    setFeedback(stage, k, q);
    return stage;
}

// High-pass at 38 Hz; its feed-forward part stays unnormalised.
CWeightedMeter::Biquad highPass(int sampleRate)
{
    if (isPublishedRate(sampleRate))
        return {1.0f, -2.0f, 1.0f, 1.9900475f, -0.99007225f};
    CWeightedMeter::Biquad stage{1.0f, -2.0f, 1.0f, 0.0f, 0.0f};
    setFeedback(stage, std::tan(119.80611847921479 / sampleRate), 0.5003270373238773);
    return stage;
}
} // namespace

CLeq1770::CLeq1770(int sampleRate, int channels, int type)
    : CWeightedMeter(sampleRate, channels, type, preFilter(sampleRate), highPass(sampleRate))
{
}

bool CLeq1770::acceptsRate(int sampleRate)
{
    // Keeps the tan argument below pi/2, where it is finite; the smallest rate this passes is 3364
    // Hz.
    return kPiShelfCorner / sampleRate < kHalfPi;
}

void CLeq1770::rectify(float* buf, int frames)
{
    weight(buf, frames);
    CRMS::rectify(buf, frames);
}

void CLeq1770::scaleOutput(float* buf, int frames)
{
    // Unlike the RMS meter, linear output stays a mean square and gets no square root.
    if (getOutputInDb())
        CRMS::scaleOutput(buf, frames);
    else
        vnlfFunctionTable.vnlfMulScalar(buf, outputGain(), frames * channels());
}
} // namespace vMetering
