/*
 * Covers the A-weighted, K-weighted and both true-peak types, mostly through the raw
 * createInstance/destroyInstance pair. The tests check each type's defaults for several rates and
 * channel counts and the sample rates the weighting filters refuse. They also check that failed
 * allocations are reported, that processing and reading allocate nothing, and that empty or null
 * calls change nothing.
 */
#include "tests/metering/core/MeterFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerator.h"

#include <cmath>

namespace
{
// The types shared by the allocation and empty-call tests below.
const MeterType kFurtherTypes[] = {kMeterTypeLEQA, kMeterTypeLeq1770, kMeterTypeFastTruePeak, kMeterTypeTruePeak};

TEST(FurtherMeterTypes, AreMadeForEveryRateAndChannelCount)
{
    // The averaging types are expected to report attack 300 and release 0; the true-peak types
    // report attack 0 and release 300.
    struct Defaults
    {
        MeterType type;
        float attack;
        float release;
    } const cases[] = {
        {kMeterTypeLEQA, 300.0f, 0.0f},
        {kMeterTypeLeq1770, 300.0f, 0.0f},
        {kMeterTypeFastTruePeak, 0.0f, 300.0f},
        {kMeterTypeTruePeak, 0.0f, 300.0f},
    };
    for (const Defaults& c : cases)
    {
        // 4 types × 5 rates × 3 channel counts give 60 creations.
        for (const int rate : {8000, 32000, 44100, 48000, 192000})
        {
            for (const int channels : {1, 2, 8})
            {
                CMeteringIf* meter = nullptr;
                ASSERT_EQ(CMeteringIf::createInstance(&meter, rate, channels, c.type), kStatusOk)
                    << "type " << c.type << ", " << rate << " Hz, " << channels << " channels";
                EXPECT_EQ(meter->getTimeConstant(0), c.attack);
                EXPECT_EQ(meter->getTimeConstant(1), c.release);
                // Created without a flag, these types must default to decibel output.
                EXPECT_TRUE(meter->getOutputInDb());
                EXPECT_EQ(peaks(*meter, 0, channels), std::vector<float>(static_cast<std::size_t>(channels), kNoPeak));
                // destroyInstance must also set the caller's pointer to null.
                EXPECT_EQ(CMeteringIf::destroyInstance(&meter), kStatusOk);
                EXPECT_EQ(meter, nullptr);
            }
        }
    }
}

// Below twice the band-pass centre (2700 Hz) or the shelf corner (1682 Hz)
// the weighting filters would be unstable.
TEST(FurtherMeterTypes, WeightedMetersRefuseRatesTooLowForTheirFilters)
{
    struct Case
    {
        MeterType type;
        int rate;
        VnlStatus status;
    } const cases[] = {
        {kMeterTypeLEQA, 5400, kStatusInvalidSampleRate},
        {kMeterTypeLEQA, 1000, kStatusInvalidSampleRate},
        {kMeterTypeLEQA, 5500, kStatusOk},
        {kMeterTypeLeq1770, 3360, kStatusInvalidSampleRate},
        {kMeterTypeLeq1770, 1, kStatusInvalidSampleRate},
        {kMeterTypeLeq1770, 3400, kStatusOk},
        {kMeterTypeTruePeak, 1000, kStatusOk},
        {kMeterTypeFastTruePeak, 1000, kStatusOk},
    };
    for (const Case& c : cases)
    {
        CMeteringIf* meter = nullptr;
        ASSERT_EQ(CMeteringIf::createInstance(&meter, c.rate, 1, c.type), c.status) << "type " << c.type << " at " << c.rate;
        // A refused creation must leave the pointer null, so only accepted meters are run.
        if (meter == nullptr)
            continue;
        MeterPtr owned(meter);
        // A sine at a third of the rate stays below Nyquist. After ten seconds, the last reading
        // has to be finite and between -30 and 10.
        const std::vector<float> out = run(*owned, SignalGenerator::sine(c.rate / 3.0, 1.0, c.rate, 10 * c.rate));
        EXPECT_TRUE(std::isfinite(out.back()) && out.back() > -30.0f && out.back() < 10.0f)
            << "type " << c.type << " at " << c.rate << ": " << out.back();
    }
}

// Every allocation of the meter, of its filters and of its detector with the
// resampler inside may fail; the factory reports each and leaves nothing behind.
TEST(FurtherMeterTypes, EveryFailedAllocationIsReportedWithoutLeaks)
{
    for (const MeterType type : kFurtherTypes)
        for (const int rate : {32000, 48000})
            expectEveryFailedAllocationReported(type, rate, 3);
}

TEST(FurtherMeterTypes, ProcessAllocatesNothing)
{
    const int frames = 40000;
    for (const MeterType type : kFurtherTypes)
    {
        for (const bool db : {false, true})
        {
            MeterPtr meter = makeMeter(44100, 2, type, db);
            // 2 × frames interleaved samples make 40000 stereo frames.
            std::vector<float> in = SignalGenerator::sine(997.0, 0.5, 44100.0, 2 * frames);
            std::vector<float> out(in.size());
            std::vector<float> peak(2);
            // Every call below runs while the counter is alive, including an in-place call,
            // preProcess, a read and both kinds of reset. The test repeats this for linear and
            // decibel output.
            AllocationCounter counter;
            meter->process(in.data(), out.data(), frames);
            meter->process(in.data(), in.data(), 7);
            meter->preProcess(in.data(), out.data(), 512);
            meter->getPeak(0, peak.data());
            meter->reset(true);
            meter->reset(false);
            EXPECT_EQ(counter.total(), 0) << "type " << type;
        }
    }
}

TEST(FurtherMeterTypes, EmptyAndNullCallsRecordNoPeakAndTouchNothing)
{
    for (const MeterType type : kFurtherTypes)
    {
        MeterPtr meter = makeMeter(48000, 1, type);
        run(*meter, std::vector<float>(480, 0.5f));
        const float running = peaks(*meter, 1)[0];
        float sample = 0.5f;
        // A zero-frame call returns 0 and leaves the last-call peak at kNoPeak.
        EXPECT_EQ(meter->process(&sample, &sample, 0), 0);
        EXPECT_EQ(peaks(*meter, 0)[0], kNoPeak);
        EXPECT_EQ(meter->process(nullptr, &sample, 1), 0);
        EXPECT_EQ(meter->process(&sample, nullptr, 1), 0);
        EXPECT_EQ(meter->preProcess(nullptr, &sample, 1), 0);
        EXPECT_EQ(meter->preProcess(&sample, &sample, -3), 0);
        // Neither the refused calls nor the zero-frame call may write to the buffer.
        EXPECT_EQ(sample, 0.5f) << "type " << type;
        // The overall maximum from the 480 frames processed earlier must survive the empty and
        // null calls.
        EXPECT_EQ(peaks(*meter, 1)[0], running);
    }
}
} // namespace
