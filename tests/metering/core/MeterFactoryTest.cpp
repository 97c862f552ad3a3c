/*
 * Tests the factory and interface of the PPM, RMS and VU meters through the MeterFixture.h
 * helpers. makeMeter returns a meter whose deleter calls destroyInstance, run processes a copy of
 * the samples in place and returns it, and peaks reads one peak set into a vector. The factory
 * tests check the status each bad argument gives and that the meter pointer is nulled on failure,
 * including on each failed allocation. The other tests compare meters with fresh reference meters:
 * defaults, refused settings, both resets, pre-processing, and calls that must allocate nothing or
 * record no peak.
 */
#include "tests/metering/core/MeterFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerator.h"

#include <climits>
#include <cmath>
#include <limits>

namespace
{
const MeterType kPlainTypes[] = {kMeterTypePPM, kMeterTypeRMS, kMeterTypeVU};
// A non-null, aligned value the test only compares. It shows that a refused call writes null
// rather than leaving the pointer alone.
CMeteringIf* const kStale = reinterpret_cast<CMeteringIf*>(alignof(CMeteringIf));

TEST(MeterFactory, RefusesBadArgumentsWithANullMeter)
{
    // The sample rate is checked before channels and type: rate 0 with 0 channels and type 9 gives
    // the rate status. An INT_MAX channel count fails as out of memory.
    struct Case
    {
        int sampleRate;
        int channels;
        int type;
        VnlStatus status;
    } const cases[] = {
        {44100, 1, 9, kStatusInvalidArgument},
        {44100, 1, -1, kStatusInvalidArgument},
        {44100, 2, INT_MIN, kStatusInvalidArgument},
        {0, 1, kMeterTypePPM, kStatusInvalidSampleRate},
        {-44100, 1, kMeterTypeVU, kStatusInvalidSampleRate},
        {0, 0, 9, kStatusInvalidSampleRate},
        {44100, 0, kMeterTypePPM, kStatusInvalidChannelCount},
        {48000, -2, kMeterTypeRMS, kStatusInvalidChannelCount},
        {44100, INT_MAX, kMeterTypePPM, kStatusOutOfMemory},
    };
    for (const Case& c : cases)
    {
        CMeteringIf* meter = kStale;
        EXPECT_EQ(CMeteringIf::createInstance(&meter, c.sampleRate, c.channels, static_cast<MeterType>(c.type)), c.status)
            << c.sampleRate << " Hz, " << c.channels << " channels, type " << c.type;
        EXPECT_EQ(meter, nullptr);
    }
    // A null place to store the meter is refused.
    EXPECT_EQ(CMeteringIf::createInstance(nullptr, 44100, 1, kMeterTypePPM), kStatusInvalidArgument);
}

TEST(MeterFactory, DestroyReleasesAndClearsThePointer)
{
    CMeteringIf* meter = nullptr;
    // Both a null meter and a null pointer to it are refused.
    EXPECT_EQ(CMeteringIf::destroyInstance(&meter), kStatusInvalidArgument);
    EXPECT_EQ(CMeteringIf::destroyInstance(nullptr), kStatusInvalidArgument);
    for (const MeterType type : kPlainTypes)
    {
        ASSERT_EQ(CMeteringIf::createInstance(&meter, 44100, 2, type), kStatusOk);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(CMeteringIf::destroyInstance(&meter), kStatusOk);
        EXPECT_EQ(meter, nullptr);
    }
}

TEST(MeterFactory, EveryFailedAllocationIsReportedWithoutLeaks)
{
    // Three channels. The fixture fails allocation 1, 2 and so on until a creation needs no more,
    // expecting out of memory, a null meter and no live block each time.
    for (const MeterType type : kPlainTypes)
        expectEveryFailedAllocationReported(type, 44100, 3);
}

TEST(MeterFactory, AFreshMeterHasNoPeaksAndTheDefaultFlags)
{
    for (const MeterType type : kPlainTypes)
    {
        CMeteringIf* meter = nullptr;
        ASSERT_EQ(CMeteringIf::createInstance(&meter, 48000, 2, type), kStatusOk);
        // Both peak sets, for each of two channels, start at kNoPeak, -1e20.
        EXPECT_EQ(peaks(*meter, 0, 2), std::vector<float>(2, kNoPeak));
        EXPECT_EQ(peaks(*meter, 1, 2), std::vector<float>(2, kNoPeak));
        EXPECT_TRUE(meter->getDenormalNoise());
        EXPECT_TRUE(meter->getOutputInDb());
        CMeteringIf::destroyInstance(&meter);
    }
}

TEST(MeterTimeConstants, DefaultsOfEachType)
{
    struct Case
    {
        MeterType type;
        float attack;
        float release;
    } const cases[] = {
        {kMeterTypePPM, 10.0f, 1500.0f},
        {kMeterTypeRMS, 300.0f, 0.0f},
        {kMeterTypeVU, 300.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Index 0 reads the attack and index 1 the release, in milliseconds; RMS and VU report a
        // release of 0.
        MeterPtr meter = makeMeter(44100, 1, c.type);
        EXPECT_EQ(meter->getTimeConstant(0), c.attack);
        EXPECT_EQ(meter->getTimeConstant(1), c.release);
    }
}

// An attack below 0.01 ms makes every meter follow its rectified input at once.
TEST(MeterTimeConstants, AnAttackBelowAHundredthOfAMillisecondIsImmediate)
{
    const std::vector<float> input = {0.5f, -0.25f, 0.75f, 0.0f};
    struct Case
    {
        MeterType type;
        std::vector<float> expected;
    } const cases[] = {
        {kMeterTypePPM, {0.5f}},
        {kMeterTypeRMS, {0.5f, 0.25f, 0.75f, 0.0f}},
        {kMeterTypeVU, {0.5f, 0.25f, 0.75f, 0.0f}},
    };
    // PPM is checked at its first sample only, while RMS and VU follow the absolute value of every
    // sample.
    for (const Case& c : cases)
    {
        // Linear output and no noise, so outputs can be compared exactly.
        MeterPtr meter = makeMeter(44100, 1, c.type, false, false);
        EXPECT_EQ(meter->setTimeConstant(0, 0.005f), kStatusOk);
        EXPECT_EQ(meter->getTimeConstant(0), 0.005f);
        const std::vector<float> out = run(*meter, input);
        // expected.size() decides how many samples are checked.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "type " << c.type << ", sample " << i;
    }
}

TEST(MeterTimeConstants, InvalidIndicesAndTimesChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> step(4410, 0.5f);
    for (const MeterType type : kPlainTypes)
    {
        MeterPtr meter = makeMeter(44100, 1, type);
        MeterPtr reference = makeMeter(44100, 1, type);
        const struct
        {
            int index;
            float ms;
        } refused[] = {{2, 10.0f}, {-1, 10.0f}, {0, -1.0f}, {1, -0.5f}, {0, nan}, {1, inf}};
        for (const auto& r : refused)
            EXPECT_EQ(meter->setTimeConstant(r.index, r.ms), kStatusInvalidArgument) << r.index << ", " << r.ms;
        EXPECT_EQ(meter->getTimeConstant(0), reference->getTimeConstant(0));
        EXPECT_EQ(meter->getTimeConstant(1), reference->getTimeConstant(1));
        // Out-of-range indices read as 0.
        EXPECT_EQ(meter->getTimeConstant(2), 0.0f);
        EXPECT_EQ(meter->getTimeConstant(-1), 0.0f);
        // 4410 samples of a 0.5 step, 0.1 s at 44.1 kHz, must give the same output as the
        // untouched reference.
        EXPECT_EQ(run(*meter, step), run(*reference, step)) << "type " << type;
    }
}

TEST(MeterPeaks, OnlyTheTwoSetsAreRead)
{
    MeterPtr meter = makeMeter(44100, 2, kMeterTypePPM);
    // 64 interleaved samples over two channels make 32 frames.
    run(*meter, std::vector<float>(64, 0.5f), 2);
    std::vector<float> untouched = {7.0f, 7.0f};
    // Sets other than 0 and 1 return 0 and leave the buffer as it was. A null buffer also returns
    // 0.
    EXPECT_EQ(meter->getPeak(2, untouched.data()), 0);
    EXPECT_EQ(meter->getPeak(-1, untouched.data()), 0);
    EXPECT_EQ(untouched, std::vector<float>(2, 7.0f));
    EXPECT_EQ(meter->getPeak(0, nullptr), 0);
}

// Restarting a measurement must leave the meter as a fresh one would be; keeping
// the state must continue the reading as if nothing had happened.
TEST(MeterReset, StartsAFreshMeasurementOrOnlyTheRunningMaximum)
{
    // 0.2 s of 1 kHz at 0.8, then 0.1 s of 250 Hz at 0.3, so the first signal's higher peak would
    // show if it survived.
    const std::vector<float> first = SignalGenerator::sine(1000.0, 0.8, 44100.0, 8820);
    const std::vector<float> second = SignalGenerator::sine(250.0, 0.3, 44100.0, 4410);
    for (const MeterType type : kPlainTypes)
    {
        MeterPtr meter = makeMeter(44100, 1, type);
        run(*meter, first);
        // reset(false) clears set 1, and the meter then answers the second signal exactly as a new
        // one would.
        meter->reset(false);
        EXPECT_EQ(peaks(*meter, 1)[0], kNoPeak);
        EXPECT_EQ(run(*meter, second), run(*makeMeter(44100, 1, type), second)) << "type " << type;

        MeterPtr kept = makeMeter(44100, 1, type);
        MeterPtr continued = makeMeter(44100, 1, type);
        run(*kept, first);
        run(*continued, first);
        const float lastPeak = peaks(*kept, 0)[0];
        // reset(true) keeps set 0 and clears set 1, yet the output matches the meter that was
        // never reset.
        kept->reset(true);
        EXPECT_EQ(peaks(*kept, 0)[0], lastPeak);
        EXPECT_EQ(peaks(*kept, 1)[0], kNoPeak);
        EXPECT_EQ(run(*kept, second), run(*continued, second)) << "type " << type;
        // After one call since the reset, set 1 equals set 0, which holds that call's peak.
        EXPECT_EQ(peaks(*kept, 1), peaks(*kept, 0));
    }
}

TEST(MeterPreProcess, AddsOnlyTheNoiseAndLeavesTheMeasurementAlone)
{
    const std::vector<float> input = SignalGenerator::sine(440.0, 0.5, 44100.0, 1024);
    for (const MeterType type : kPlainTypes)
    {
        MeterPtr meter = makeMeter(44100, 1, type);
        std::vector<float> out(input.size());
        meter->preProcess(input.data(), out.data(), static_cast<int>(input.size()));
        // The added noise stays within 2e-16 of each sample. Pre-processing records no peak and
        // changes no later output.
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(out[i], input[i], 2e-16) << i;
        EXPECT_EQ(peaks(*meter, 0)[0], kNoPeak);
        EXPECT_EQ(run(*meter, input), run(*makeMeter(44100, 1, type), input));

        meter->setDenormalNoise(false);
        meter->preProcess(input.data(), out.data(), static_cast<int>(input.size()));
        // With noise off, the samples pass through unchanged.
        EXPECT_EQ(out, input);
    }
}

TEST(MeterProcess, AllocatesNothingInEveryUnitAndLayout)
{
    for (const MeterType type : kPlainTypes)
    {
        for (const bool db : {false, true})
        {
            MeterPtr meter = makeMeter(44100, 2, type, db);
            // Two interleaved channels of 4410 frames each.
            std::vector<float> in = SignalGenerator::sine(1000.0, 0.5, 44100.0, 2 * 4410);
            std::vector<float> out(in.size());
            std::vector<float> peak(2);
            // Counts allocations until the end of the scope: processing out of place and in place,
            // reading a peak, and both resets.
            AllocationCounter counter;
            meter->process(in.data(), out.data(), 4410);
            meter->process(in.data(), in.data(), 4410);
            meter->getPeak(0, peak.data());
            meter->reset(true);
            meter->reset(false);
            EXPECT_EQ(counter.total(), 0) << "type " << type;
        }
    }
}

TEST(MeterProcess, EmptyAndNullCallsRecordNoPeak)
{
    MeterPtr meter = makeMeter(44100, 1, kMeterTypePPM);
    run(*meter, std::vector<float>(100, 0.5f));
    // The running maximum before the refused calls, for comparison after them.
    const float running = peaks(*meter, 1)[0];
    float sample = 0.5f;
    // A zero count returns 0 and sets set 0 to kNoPeak, while set 1 keeps its maximum. Null
    // buffers and a negative count also return 0 and leave the sample as it was.
    EXPECT_EQ(meter->process(&sample, &sample, 0), 0);
    EXPECT_EQ(peaks(*meter, 0)[0], kNoPeak);
    EXPECT_EQ(meter->process(nullptr, &sample, 1), 0);
    EXPECT_EQ(meter->process(&sample, nullptr, 1), 0);
    EXPECT_EQ(meter->process(&sample, &sample, -5), 0);
    EXPECT_EQ(sample, 0.5f);
    EXPECT_EQ(peaks(*meter, 1)[0], running);
}
} // namespace
