#pragma once

#include "metering/CMeteringIf.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct MeterDeleter
{
    void operator()(CMeteringIf* meter) const { CMeteringIf::destroyInstance(&meter); }
};
using MeterPtr = std::unique_ptr<CMeteringIf, MeterDeleter>;

// A meter of the factory with the given output unit and noise setting.
inline MeterPtr makeMeter(int sampleRate, int channels, MeterType type, bool outputInDb = false, bool noise = true)
{
    CMeteringIf* meter = nullptr;
    EXPECT_EQ(CMeteringIf::createInstance(&meter, sampleRate, channels, type), kStatusOk) << "type " << type;
    if (meter != nullptr)
    {
        meter->setOutputInDb(outputInDb);
        meter->setDenormalNoise(noise);
    }
    return MeterPtr(meter);
}

// The meter's output for the interleaved input.
inline std::vector<float> run(CMeteringIf& meter, std::vector<float> samples, int channels = 1)
{
    meter.process(samples.data(), samples.data(), static_cast<int>(samples.size()) / channels);
    return samples;
}

inline std::vector<float> peaks(const CMeteringIf& meter, int set, int channels = 1)
{
    std::vector<float> values(static_cast<std::size_t>(channels), 0.0f);
    meter.getPeak(set, values.data());
    return values;
}

constexpr float kNoPeak = -1e20f;

// Fails each allocation of making the meter in turn: the factory reports every
// failure with a null meter and leaves no block behind.
inline void expectEveryFailedAllocationReported(MeterType type, int sampleRate, int channels)
{
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        CMeteringIf* meter = nullptr;
        const VnlStatus status = CMeteringIf::createInstance(&meter, sampleRate, channels, type);
        if (!injector.failed())
        {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_EQ(CMeteringIf::destroyInstance(&meter), kStatusOk);
            EXPECT_EQ(injector.liveBlocks(), 0);
            return;
        }
        EXPECT_EQ(status, kStatusOutOfMemory) << "type " << type << ", allocation " << failAt;
        EXPECT_EQ(meter, nullptr);
        EXPECT_EQ(injector.liveBlocks(), 0) << "type " << type << ", allocation " << failAt;
    }
}
