#include "engine/resample/CTimeLineSteering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 1024;
constexpr int kBlocks = 400;

struct SteeredRun
{
    std::vector<float> ratios;
    // Output frames beyond the nominal ones at the pitch.
    double extraFrames = 0.0;
};

// Blocks of kBlock frames through a resampler that hands out whole frames of
// its exact output, after the time line started afresh at `timingPitch` and
// the pitch moved to `pitch` with the timing kept.
SteeredRun steer(CTimeLineSteering& steering, float timingPitch, float pitch)
{
    SteeredRun run;
    steering.retime(timingPitch, false);
    steering.retime(pitch, true);
    double exactOutput = 0.0;
    double produced = 0.0;
    double nominal = 0.0;
    for (int block = 0; block < kBlocks; ++block)
    {
        const float ratio = steering.ratio(pitch);
        steering.advance(kBlock, pitch, ratio);
        const double before = std::floor(exactOutput);
        exactOutput += kBlock / static_cast<double>(ratio);
        const int frames = static_cast<int>(std::floor(exactOutput) - before);
        steering.settle(frames, kBlock, ratio);
        produced += frames;
        nominal += kBlock / static_cast<double>(pitch);
        run.ratios.push_back(ratio);
    }
    run.extraFrames = produced - nominal;
    return run;
}
} // namespace

// Kept timing holds the delay of the pitch the time line last started afresh
// at: the target lags by delay / pitch - delay / timingPitch, and the output
// moves onto it gradually: it gains (or loses) exactly the lag, every ratio
// leans the same way, and the steering ends on the pitch itself. Without a
// lag the ratio is the pitch.
TEST(TimeLineSteering, WorksOffALagWithoutOvershootAndEndsOnThePitch)
{
    constexpr double kDelay = 2048.0;
    const struct
    {
        float minimumSpan;
        double spanPerDrift;
        float timingPitch;
        float pitch;
        double lag;
    } cases[] = {
        {4096.0f, 1.5, 1.0f, 2.0f, -1024.0}, {4096.0f, 1.5, 1.0f, 0.5f, 2048.0},   {2048.0f, 1.25, 1.0f, 1.5f, -682.67},
        {2048.0f, 1.25, 1.0f, 0.75f, 682.67}, {4096.0f, 1.5, 2.0f, 0.5f, 3072.0},   {2048.0f, 1.25, 0.5f, 2.0f, -3072.0},
        {4096.0f, 1.5, 2.0f, 2.0f, 0.0},      {2048.0f, 1.25, 0.75f, 0.75f, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "span " << c.minimumSpan << " pitch " << c.timingPitch << " to " << c.pitch);
        CTimeLineSteering steering(kDelay, c.minimumSpan, c.spanPerDrift);
        const SteeredRun run = steer(steering, c.timingPitch, c.pitch);
        EXPECT_EQ(steering.lags(), c.lag != 0.0);
        EXPECT_FLOAT_EQ(steering.delay(c.pitch), static_cast<float>(kDelay / (c.lag != 0.0 ? c.timingPitch : c.pitch)));
        EXPECT_NEAR(run.extraFrames, -c.lag, 1.5);
        // A lag ahead of the output (negative) wants more output: ratios below the pitch.
        const float side = c.lag < 0.0 ? -1.0f : 1.0f;
        if (c.lag != 0.0)
        {
            EXPECT_GT(side * (run.ratios.front() - c.pitch), 0.05f * c.pitch);
        }
        for (std::size_t i = 0; i < run.ratios.size(); ++i)
            ASSERT_GT(side * (run.ratios[i] - c.pitch), -0.001f * c.pitch) << "block " << i << " overshoots";
        for (std::size_t i = run.ratios.size() - 20; i < run.ratios.size(); ++i)
            ASSERT_EQ(run.ratios[i], c.pitch) << "block " << i;
        steering.reset();
        EXPECT_FALSE(steering.lags());
        EXPECT_EQ(steering.ratio(c.pitch), c.pitch);
        EXPECT_FLOAT_EQ(steering.delay(c.pitch), static_cast<float>(kDelay / c.pitch));
    }
}
