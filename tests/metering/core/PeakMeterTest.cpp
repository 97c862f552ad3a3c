/*
 * Checks the input peak meter (kMeterTypePPM) and the two calibrated peak types against
 * closed-form exponential attack and release figures. Each test builds a meter with the fixture's
 * makeMeter, feeds sample vectors through run, and compares the per-sample readings with expected
 * values. It also reads the stored peaks through peaks. These tests expect index 0 to hold the
 * largest reading of the last call and index 1 to hold the largest reading since creation or
 * reset. Calls on one meter build on each other, so a meter's earlier runs set its state for later
 * ones.
 */
#include "tests/metering/core/MeterFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr int kRate = 44100;

// Rounds to the nearest frame, so 10 ms at 44100 Hz gives 441 frames and 1500 ms gives 66150
// frames.
int framesOf(double ms, int sampleRate = kRate)
{
    return static_cast<int>(std::lround(ms * sampleRate / 1000.0));
}

// Level difference in dB of two linear readings; it turns negative when the reading falls below
// the reference.
double dbRatio(float to, float from)
{
    return 20.0 * std::log10(static_cast<double>(to) / static_cast<double>(from));
}

// Attack 10 ms and release 1500 ms settle a constant x at a x / (a + r) = 0.99336 x.
TEST(InputPeakMeter, ConstantInputRisesTowardsItsSettlingLevelAndNeverPassesIt)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypePPM);
    const std::vector<float> out = run(*meter, std::vector<float>(2 * kRate, 0.5f));
    // 0.5 × 0.99336 = 0.49668, the level the 0.5 input settles at after two seconds.
    const float settled = 0.49668f;
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    EXPECT_LE(out.back(), settled * (1.0f + 1e-5f));
    EXPECT_NEAR(out.back(), settled, 1e-5f);
    // The readings rise, so both the last-call maximum and the overall maximum equal the final
    // reading.
    EXPECT_EQ(peaks(*meter, 0)[0], out.back());
    EXPECT_EQ(peaks(*meter, 1)[0], out.back());
    // 10 ms attack: 1 - e^-2.2 of the way (the release leaks a little meanwhile).
    EXPECT_NEAR(out[framesOf(10) - 1] / settled, 1.0 - std::exp(-2.2), 0.003);
}

TEST(InputPeakMeter, ReleaseFallsByEToTheMinus2Point2In1500Milliseconds)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypePPM);
    const float held = run(*meter, std::vector<float>(kRate, 0.5f)).back();
    // Continues from the held level without a reset, so the fall starts at the settled value.
    const std::vector<float> fall = run(*meter, std::vector<float>(framesOf(1500), 0.0f));
    EXPECT_NEAR(fall.back() / held, std::exp(-2.2), std::exp(-2.2) * 1e-3);
    // e^-2.2 ≈ 0.1108, and 20·log10 of that is about -19.1 dB.
    EXPECT_NEAR(dbRatio(fall.back(), held), -19.1, 0.05);
    EXPECT_TRUE(std::is_sorted(fall.rbegin(), fall.rend()));
    // The readings of the fall decrease, so the largest value of this call is its first one, not
    // the held level from before.
    EXPECT_EQ(peaks(*meter, 0)[0], fall.front());
}

TEST(InputPeakMeter, DecibelOutputHasAFloorOfMinus340)
{
    for (const bool noise : {false, true})
    {
        MeterPtr meter = makeMeter(kRate, 1, kMeterTypePPM, true, noise);
        const std::vector<float> silence = run(*meter, std::vector<float>(4096, 0.0f));
        EXPECT_GE(*std::min_element(silence.begin(), silence.end()), -340.0f);
        // Without the noise flag, silence must reach the -340 floor. With it, the test only
        // requires the reading to drop below -300.
        EXPECT_LT(silence.back(), noise ? -300.0f : -339.99f);
        EXPECT_GE(peaks(*meter, 0)[0], -340.0f);

        const std::vector<float> level = run(*meter, std::vector<float>(2 * kRate, 0.5f));
        // 20·log10(0.49668) ≈ -6.08 dB, the same settling level as the linear case.
        EXPECT_NEAR(level.back(), 20.0 * std::log10(0.49668), 1e-3);
        EXPECT_EQ(peaks(*meter, 0)[0], level.back());
    }
}

TEST(InputPeakMeter, InterleavedChannelsKeepTheirOwnMaxima)
{
    std::vector<float> burst(4410, 0.0f);
    // 441 frames (10 ms) of full-scale negative input, so the meter has to rectify.
    std::fill(burst.begin(), burst.begin() + 441, -1.0f);
    const std::vector<float> steady(4410, 0.5f);
    MeterPtr meter = makeMeter(kRate, 2, kMeterTypePPM);
    const std::vector<float> out = run(*meter, SignalGenerator::interleave({steady, burst}), 2);

    float burstMax = 0.0f;
    // Odd indices of the interleaved output belong to channel 1, the burst channel.
    for (std::size_t i = 1; i < out.size(); i += 2)
        burstMax = std::max(burstMax, out[i]);
    const std::vector<float> callPeaks = peaks(*meter, 0, 2);
    EXPECT_EQ(callPeaks[0], out[out.size() - 2]);
    EXPECT_EQ(callPeaks[1], burstMax);
    // The burst channel peaks at its last nonzero frame, 440, about 1 - e^-2.2 ≈ 0.889 of full
    // scale.
    EXPECT_EQ(burstMax, out[2 * 440 + 1]);
    EXPECT_NEAR(burstMax, 1.0 - std::exp(-2.2), 0.01);
    EXPECT_LT(out.back(), burstMax);

    // 8820 samples are 4410 stereo frames (100 ms) of silence. After them the last-call peak of
    // channel 1 has fallen, while the overall maxima still match the earlier call.
    run(*meter, std::vector<float>(2 * 4410, 0.0f), 2);
    EXPECT_LT(peaks(*meter, 0, 2)[1], burstMax);
    EXPECT_EQ(peaks(*meter, 1, 2), callPeaks);
}

// The plug-in feeds its input level in chunks of 100 ms from the audio thread.
TEST(InputPeakMeter, ProcessingAndReadingAllocateNothing)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypePPM);
    std::vector<float> chunk = SignalGenerator::sine(997.0, 0.7, kRate, framesOf(100));
    float level = 0.0f;
    AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        // The same buffer is passed as input and output, so this runs in place. Twenty calls of
        // 4410 frames cover two seconds.
        meter->process(chunk.data(), chunk.data(), static_cast<int>(chunk.size()));
        meter->getPeak(0, &level);
    }
    EXPECT_EQ(counter.total(), 0);
    EXPECT_GT(level, 0.0f);
}

// The time constants in milliseconds that a calibrated type is expected to report through
// getTimeConstant: index 0 for attack, index 1 for release.
struct CalibratedCase
{
    MeterType type;
    float attack;
    float release;
};
const CalibratedCase kCalibrated[] = {{kMeterTypePPM5, 5.0f, 2400.0f}, {kMeterTypePPM10, 10.0f, 2800.0f}};

// One creation per type: each calibrates over 250 seconds of signal.
TEST(CalibratedPeakMeter, FullScaleSineReadsOneAndFalls24DbInTheReleaseTime)
{
    const std::vector<float> sine = SignalGenerator::sine(1000.0, 1.0, kRate, kRate);
    for (const CalibratedCase& c : kCalibrated)
    {
        MeterPtr meter = makeMeter(kRate, 1, c.type);
        // Before any input, both stored peaks read kNoPeak.
        EXPECT_EQ(peaks(*meter, 0)[0], kNoPeak);
        EXPECT_EQ(peaks(*meter, 1)[0], kNoPeak);
        EXPECT_EQ(meter->getTimeConstant(0), c.attack);
        EXPECT_EQ(meter->getTimeConstant(1), c.release);

        const std::vector<float> rise = run(*meter, sine);
        EXPECT_NEAR(peaks(*meter, 0)[0], 1.0f, 0.003f) << "type " << c.type;
        EXPECT_NEAR(rise.back(), 1.0f, 0.003f);
        const std::vector<float> fall = run(*meter, std::vector<float>(framesOf(c.release), 0.0f));
        EXPECT_NEAR(dbRatio(fall.back(), rise.back()), -24.0, 0.1) << "type " << c.type;

        // A new measurement keeps the calibration: it reads as a fresh meter does.
        meter->reset(false);
        // The comparison uses exact equality, so after reset(false) the meter must reproduce a
        // fresh meter's output bit for bit.
        MeterPtr fresh = makeMeter(kRate, 1, c.type);
        EXPECT_EQ(run(*meter, sine), run(*fresh, sine));
        EXPECT_NEAR(peaks(*meter, 0)[0], 1.0f, 0.003f);
    }
}

TEST(CalibratedPeakMeter, ChangingATimeConstantRecalibratesAndARefusedOneDoesNot)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypePPM10);
    // A new release time is accepted and must bring its own calibration, as the 24 dB fall over
    // 300 ms below shows.
    EXPECT_EQ(meter->setTimeConstant(1, 300.0f), kStatusOk);
    const float held = run(*meter, SignalGenerator::sine(1000.0, 1.0, kRate, kRate / 2)).back();
    EXPECT_NEAR(peaks(*meter, 0)[0], 1.0f, 0.003f);

    const std::vector<float> running = peaks(*meter, 1);
    // A negative time constant is refused, and neither the stored overall peak nor the 300 ms
    // calibration may change.
    EXPECT_EQ(meter->setTimeConstant(1, -1.0f), kStatusInvalidArgument);
    EXPECT_EQ(peaks(*meter, 1), running);
    const std::vector<float> fall = run(*meter, std::vector<float>(framesOf(300), 0.0f));
    EXPECT_NEAR(dbRatio(fall.back(), held), -24.0, 0.1);
}

TEST(CalibratedPeakMeter, MetersCalibrateConcurrently)
{
    MeterPtr meters[2];
    // Creation runs on two threads at once, with different rates and channel counts, and each
    // meter must still read full scale.
    std::thread first([&] { meters[0] = makeMeter(48000, 1, kMeterTypePPM5); });
    std::thread second([&] { meters[1] = makeMeter(kRate, 2, kMeterTypePPM10); });
    first.join();
    second.join();
    const int rates[2] = {48000, kRate};
    for (int m = 0; m < 2; ++m)
    {
        ASSERT_NE(meters[m], nullptr);
        const std::vector<float> sine = SignalGenerator::sine(1000.0, 1.0, rates[m], rates[m] / 2);
        // Meter m has m + 1 channels, each fed the same half-second sine.
        run(*meters[m], SignalGenerator::interleave(std::vector<std::vector<float>>(m + 1, sine)), m + 1);
        for (const float peak : peaks(*meters[m], 0, m + 1))
            EXPECT_NEAR(peak, 1.0f, 0.003f);
    }
}
} // namespace
