/*
 * Validates the creation arguments, then maps each meter type to its concrete class, refusing a
 * sample rate that a weighted meter's filter design cannot hold. An allocation failure raised as
 * std::bad_alloc becomes an out-of-memory status.
 */
#include "metering/CMeteringIf.h"

#include "metering/CLEQA.h"
#include "metering/CLeq1770.h"
#include "metering/CPPM.h"
#include "metering/CRMS.h"
#include "metering/CVU.h"
#include "metering/TruePeakMeteringAdapter.h"

#include <new>

namespace
{
constexpr int kTruePeakMaxFrames = 32768;

VnlStatus makeMeter(CMeteringIf** out, int sampleRate, int channels, MeterType type)
{
    const int typeValue = static_cast<int>(type);
    switch (type)
    {
    case kMeterTypePPM:
    case kMeterTypePPM5:
    // All three peak meters share one class, which tells them apart by the type passed on.
    case kMeterTypePPM10:
        return vnlfMakeObject<vMetering::CPPM>(out, sampleRate, channels, typeValue);
    case kMeterTypeRMS:
        return vnlfMakeObject<vMetering::CRMS>(out, sampleRate, channels, typeValue);
    case kMeterTypeVU:
        return vnlfMakeObject<vMetering::CVU>(out, sampleRate, channels, typeValue);
    case kMeterTypeLEQA:
        if (!vMetering::CLEQA::acceptsRate(sampleRate))
            return kStatusInvalidSampleRate;
        return vnlfMakeObject<vMetering::CLEQA>(out, sampleRate, channels, typeValue);
    case kMeterTypeLeq1770:
        if (!vMetering::CLeq1770::acceptsRate(sampleRate))
            return kStatusInvalidSampleRate;
        return vnlfMakeObject<vMetering::CLeq1770>(out, sampleRate, channels, typeValue);
    case kMeterTypeFastTruePeak:
        // The true-peak adapters receive a block limit of 32768 frames in place of the type.
        return vnlfMakeObject<vMetering::CFastTruePeakMeteringAdapter>(out, sampleRate, channels, kTruePeakMaxFrames);
    case kMeterTypeTruePeak:
        return vnlfMakeObject<vMetering::CTruePeakMeteringAdapter>(out, sampleRate, channels, kTruePeakMaxFrames);
    // Any value outside the enum's cases ends here.
    default:
        return kStatusInvalidArgument;
    }
}
} // namespace

VnlStatus CMeteringIf::createInstance(CMeteringIf** out, int sampleRate, int channels, MeterType type)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    // Rate and channel count are checked for every type; the filter-specific rate checks come
    // later.
    if (sampleRate <= 0)
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    // The true-peak meters take their arrays of channel pointers from the
    // ordinary heap; a meter that throws while it is built is already undone.
    try
    {
        return makeMeter(out, sampleRate, channels, type);
    }
    catch (const std::bad_alloc&)
    {
        return kStatusOutOfMemory;
    }
}

VnlStatus CMeteringIf::destroyInstance(CMeteringIf** meter)
{
    return destroyObject(meter);
}
