#include "engine/CTimeLineSteering.h"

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
// its exact output, starting with a lag of `lag` frames.
SteeredRun steer(CTimeLineSteering& steering, float pitch, double lag)
{
    SteeredRun run;
    steering.setLag(lag);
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

// A lag moves the output onto the target time line gradually: the output
// gains (or loses) exactly the lag, every ratio leans the same way, and the
// steering ends on the pitch itself. Without a lag the ratio is the pitch.
TEST(TimeLineSteering, WorksOffALagWithoutOvershootAndEndsOnThePitch)
{
    const struct
    {
        float minimumSpan;
        double spanPerDrift;
        float pitch;
        double lag;
    } cases[] = {
        {4096.0f, 1.5, 2.0f, -1024.0}, {4096.0f, 1.5, 0.5f, 2048.0}, {2048.0f, 1.25, 1.5f, -682.67},
        {2048.0f, 1.25, 0.75f, 682.67}, {4096.0f, 1.5, 2.0f, 0.0},    {2048.0f, 1.25, 0.75f, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "span " << c.minimumSpan << " pitch " << c.pitch << " lag " << c.lag);
        CTimeLineSteering steering(c.minimumSpan, c.spanPerDrift);
        const SteeredRun run = steer(steering, c.pitch, c.lag);
        EXPECT_EQ(steering.lags(), c.lag != 0.0);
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
    }
}
