#include "metering/CMeteringIf.h"

#include "metering/CPPM.h"
#include "metering/CRMS.h"
#include "metering/CVU.h"

VnlStatus CMeteringIf::createInstance(CMeteringIf** out, int sampleRate, int channels, MeterType type)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (sampleRate <= 0)
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    switch (type)
    {
    case kMeterTypePPM:
    case kMeterTypePPM5:
    case kMeterTypePPM10:
        return vnlfMakeObject<vMetering::CPPM>(out, sampleRate, channels, static_cast<int>(type));
    case kMeterTypeRMS:
        return vnlfMakeObject<vMetering::CRMS>(out, sampleRate, channels, static_cast<int>(type));
    case kMeterTypeVU:
        return vnlfMakeObject<vMetering::CVU>(out, sampleRate, channels, static_cast<int>(type));
    default:
        return kStatusInvalidArgument;
    }
}

VnlStatus CMeteringIf::destroyInstance(CMeteringIf** meter)
{
    return destroyObject(meter);
}
