/*
 * Checks the RMS and VU meter types at 48 kHz, feeding steps and sines through the fixture's run
 * and comparing the readings with their known averages. The RMS cases check the root mean square
 * of a sine, the 300 ms averaging time and the -340 dB floor in silence. The VU cases check the
 * two-pole step response, the clamp at zero after a fall, the rectified mean of a sine and the
 * switch to a one-pole average.
 */
#include "tests/metering/core/MeterFixture.h"
#include "tests/support/SignalGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kRate = 48000;

int framesOf(double ms)
{
    // Rounds to the nearest frame at 48 kHz, so 300 ms gives 14400 frames.
    return static_cast<int>(std::lround(ms * kRate / 1000.0));
}

TEST(RmsMeter, FullScaleSineReadsItsRootMeanSquare)
{
    const std::vector<float> sine = SignalGenerator::sine(1000.0, 1.0, kRate, 2 * kRate);
    MeterPtr linear = makeMeter(kRate, 1, kMeterTypeRMS);
    // The root mean square of a unit sine is √0.5 ≈ 0.7071, which is -3.01 dB in the decibel
    // meter.
    EXPECT_NEAR(run(*linear, sine).back(), std::sqrt(0.5), 0.002);
    MeterPtr db = makeMeter(kRate, 1, kMeterTypeRMS, true);
    EXPECT_NEAR(run(*db, sine).back(), -3.01, 0.02);
    // With a steady sine, the overall maximum and the last call's maximum must coincide.
    EXPECT_EQ(peaks(*db, 1)[0], peaks(*db, 0)[0]);
}

// The mean square of a step reaches 1 - e^-2.2 in the 300 ms averaging time.
TEST(RmsMeter, AveragesOver300Milliseconds)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypeRMS);
    // The step is negative, so the reading must come from the square of the input rather than its
    // sign.
    const std::vector<float> out = run(*meter, std::vector<float>(framesOf(300), -0.5f));
    // The reading squared, divided by 0.5² = 0.25, gives the fraction of the step's mean square
    // reached so far; it should be 1 - e^-2.2 ≈ 0.889.
    const double meanSquare = static_cast<double>(out.back()) * out.back() / 0.25;
    EXPECT_NEAR(meanSquare, 1.0 - std::exp(-2.2), 0.002);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

TEST(RmsMeter, SilenceReadsNoLowerThanMinus340Db)
{
    for (const bool noise : {false, true})
    {
        MeterPtr meter = makeMeter(kRate, 2, kMeterTypeRMS, true, noise);
        const std::vector<float> out = run(*meter, std::vector<float>(2 * 4096, 0.0f), 2);
        EXPECT_GE(*std::min_element(out.begin(), out.end()), -340.0f);
        EXPECT_LT(out.back(), noise ? -300.0f : -339.99f);
    }
}

// A 2.1 Hz low-pass with Q 0.62: 99 % after about 302.5 ms, 1.4 % overshoot.
TEST(VuMeter, StepRisesLikeTheVolumeUnitLowPass)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypeVU);
    const std::vector<float> out = run(*meter, std::vector<float>(kRate, 1.0f));
    const auto reached = std::find_if(out.begin(), out.end(), [](float v) { return v >= 0.99f; });
    ASSERT_NE(reached, out.end());
    // Converts the first frame at or above 0.99 into milliseconds. At 48 kHz, 302.5 ms is about
    // frame 14520.
    EXPECT_NEAR(1000.0 * static_cast<double>(reached - out.begin()) / kRate, 302.5, 1.0);
    const float overshoot = *std::max_element(out.begin(), out.end());
    EXPECT_NEAR(overshoot, 1.014f, 0.002f);
    // The overshoot is the largest reading of the call, so stored peak index 0 must equal it.
    EXPECT_EQ(peaks(*meter, 0)[0], overshoot);
    EXPECT_NEAR(out.back(), 1.0f, 0.002f);
}

TEST(VuMeter, ReadingIsNeverNegative)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypeVU, false, false);
    run(*meter, std::vector<float>(kRate, 1.0f));
    const std::vector<float> fall = run(*meter, std::vector<float>(kRate, 0.0f));
    EXPECT_GE(*std::min_element(fall.begin(), fall.end()), 0.0f);
    // After the fall, at least one reading must be exactly 0, which shows the filter's swing below
    // zero is clamped rather than passed on.
    EXPECT_EQ(std::count(fall.begin(), fall.end(), 0.0f) > 0, true) << "the filter rings below zero after a fall";
    MeterPtr db = makeMeter(kRate, 1, kMeterTypeVU, true, false);
    run(*db, std::vector<float>(kRate, 1.0f));
    const std::vector<float> dbFall = run(*db, std::vector<float>(kRate, 0.0f));
    EXPECT_GE(*std::min_element(dbFall.begin(), dbFall.end()), -340.0f);
}

TEST(VuMeter, FullScaleSineReadsTwoOverPi)
{
    MeterPtr meter = makeMeter(kRate, 2, kMeterTypeVU);
    const std::vector<float> sine = SignalGenerator::sine(1000.0, 1.0, kRate, 2 * kRate);
    const std::vector<float> out = run(*meter, SignalGenerator::interleave({sine, sine}), 2);
    // A VU meter averages the rectified sine, 2/π ≈ 0.6366, and both identical channels must read
    // the same.
    EXPECT_NEAR(out[out.size() - 2], 2.0 / M_PI, 0.003);
    EXPECT_EQ(out[out.size() - 2], out.back());
}

// Any attack but 300 ms averages with the one-pole of that time constant.
TEST(VuMeter, AnotherAttackTimeSwitchesToTheOnePole)
{
    MeterPtr meter = makeMeter(kRate, 1, kMeterTypeVU);
    ASSERT_EQ(meter->setTimeConstant(0, 100.0f), kStatusOk);
    // 100 ms at 48 kHz is 4800 frames. A one-pole average reaches 1 - e^-2.2 ≈ 0.889 in that time
    // and rises without overshoot.
    const std::vector<float> out = run(*meter, std::vector<float>(framesOf(100), 1.0f));
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    EXPECT_NEAR(out.back(), 1.0 - std::exp(-2.2), 0.002);
}
} // namespace
