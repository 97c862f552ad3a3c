/*
 * Makes the meter average power: the rectify step squares each sample, and the output is the
 * square root or a power dB.
 */
#include "metering/CRMS.h"

#include "foundation/VnlfFunctionTable.h"

namespace vMetering
{
namespace
{
constexpr float kPowerFloor = 1e-34f;
constexpr float kLnToPowerDb = 4.3429446f;
} // namespace

CRMS::CRMS(int sampleRate, int channels, int type) : CMetering(sampleRate, channels, type)
{
    CMetering::setTimeConstant(kAttack, 300.0f);
    CMetering::setTimeConstant(kRelease, 0.0f);
}

void CRMS::rectify(float* buf, int frames)
{
    vnlfFunctionTable.vnlfMul(buf, buf, frames * channels());
}

void CRMS::scaleOutput(float* buf, int frames)
{
    const int count = frames * channels();
    if (!getOutputInDb())
    {
        vnlfFunctionTable.vnlfSqrt(buf, count);
        return;
    }
    // The floor keeps silence finite in dB; 4.343 = 10 / ln 10 is half the amplitude factor,
    // because the value is a square.
    vnlfFunctionTable.vnlfAddScalar(buf, kPowerFloor, count);
    vnlfFunctionTable.vnlfThresholdLog(buf, kPowerFloor, kPowerFloor, count);
    vnlfFunctionTable.vnlfMulScalar(buf, kLnToPowerDb, count);
}
} // namespace vMetering
