#include "tests/engine/pvoc/MCStreamRunner.h"
#include "tests/engine/pvoc/MCTestSupport.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
double peakAbs(const std::vector<float>& x, std::size_t from)
{
    double peak = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(double(x[i])));
    return peak;
}

double worstDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from)
{
    double worst = 0.0;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
    return worst;
}
} // namespace

// Mid and side go through the core and back: identical channels stay
// identical, and a silent channel stays silent beside a loud one.
TEST(Multichannel, StereoPairKeepsItsImage)
{
    const std::vector<float> tone = SineFit::tone(30000, 0.013, 0.5);
    const std::vector<float> silence(tone.size(), 0.0f);
    for (float stretch : {1.0f, 1.5f})
    {
        MCPtr same = makeMC(2);
        stretchBy(*same, stretch);
        const Channels both = MCStreamRunner::run(*same, {tone, tone}, 512, false);
        EXPECT_LT(worstDifference(both[0], both[1], 0), 1e-5) << stretch;
        EXPECT_GT(peakAbs(both[0], 0), 0.4);

        MCPtr left = makeMC(2);
        stretchBy(*left, stretch);
        const Channels leftOnly = MCStreamRunner::run(*left, {tone, silence}, 512, false);
        EXPECT_LE(peakAbs(leftOnly[1], 0), 1e-4) << stretch;
        EXPECT_GT(peakAbs(leftOnly[0], 0), 0.4);
    }
}

// Two different channels come back as they went in, half an FFT late, in
// either stereo layout.
TEST(Multichannel, StereoLayoutsReconstructBothChannels)
{
    const Channels input{SineFit::tone(20000, 0.011, 0.4), SineFit::tone(20000, 0.027, 0.3, 1.0)};
    for (int mode : {0, 1})
    {
        MCPtr mc = makeMC(2);
        ASSERT_EQ(mc->setStereoMode(mode), kStatusOk);
        const Channels output = MCStreamRunner::run(*mc, input, 512, false);
        for (std::size_t c = 0; c < 2; ++c)
        {
            std::vector<float> delayed(output[c].size(), 0.0f);
            for (std::size_t i = kTestFft / 2; i < delayed.size(); ++i)
                delayed[i] = input[c][i - kTestFft / 2];
            EXPECT_LT(worstDifference(output[c], delayed, kTestFft), 1e-4) << "mode " << mode << " channel " << c;
        }
    }
}

// Three channels run as their mean plus the three; each comes back with its
// own tone and level.
TEST(Multichannel, ThreeChannelsRunFourInternally)
{
    const double frequencies[] = {0.007, 0.013, 0.021};
    const double amplitudes[] = {0.3, 0.2, 0.25};
    Channels input;
    for (int c = 0; c < 3; ++c)
        input.push_back(SineFit::tone(44100, frequencies[c], amplitudes[c], c));
    MCPtr mc = makeMC(3);
    EXPECT_EQ(mc->internalChannels(), 4);
    stretchBy(*mc, 1.5f);
    const Channels output = MCStreamRunner::run(*mc, input, 512, false);
    ASSERT_EQ(output.size(), 3u);
    const int span = 8192;
    for (int c = 0; c < 3; ++c)
    {
        const float* steady = output[static_cast<std::size_t>(c)].data() + output[0].size() / 2 - span / 2;
        EXPECT_NEAR(SineFit::frequency(steady, span, frequencies[c]) / frequencies[c], 1.0, 1e-3) << c;
        EXPECT_NEAR(SineFit::amplitude(steady, span, frequencies[c]) / amplitudes[c], 1.0, 0.05) << c;
        for (int other = 0; other < 3; ++other)
        {
            const double leak = other == c ? 0.0 : SineFit::amplitude(steady, span, frequencies[other]);
            EXPECT_LT(leak, 1e-3) << c << " from " << other;
        }
    }
}

// Silence as -0.0 is worked through like any signal; as +0.0, once a
// channel's frame and overlap are empty, it is skipped. Every channel must
// come out with the same bits either way, the reference mean included.
TEST(Multichannel, SkippedSilenceGivesTheBitsOfComputedSilence)
{
    const int frames = 20 * kTestFft;
    const std::vector<float> burst = SignalGenerator::uniformNoise(frames, 9, 0.3f);
    Channels outputs[2];
    for (const float zero : {0.0f, -0.0f})
    {
        std::vector<float> gated(frames, zero);
        std::copy(burst.begin() + 2 * kTestFft, burst.begin() + 5 * kTestFft, gated.begin() + 2 * kTestFft);
        std::copy(burst.begin() + 12 * kTestFft, burst.begin() + 13 * kTestFft, gated.begin() + 12 * kTestFft);
        const Channels input = {SineFit::tone(frames, 0.011, 0.3, 0.0), SineFit::tone(frames, 0.017, 0.2, 1.0), gated};
        MCPtr mc = makeMC(3);
        stretchBy(*mc, 1.5f);
        outputs[std::signbit(zero) ? 1 : 0] = MCStreamRunner::run(*mc, input, 512, false);
    }
    ASSERT_EQ(outputs[0].size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
    {
        ASSERT_EQ(outputs[0][c].size(), outputs[1][c].size());
        EXPECT_EQ(std::memcmp(outputs[0][c].data(), outputs[1][c].data(), outputs[0][c].size() * sizeof(float)), 0) << c;
    }
    // Long after the last burst the gated channel is silent.
    EXPECT_EQ(peakAbs(outputs[0][2], outputs[0][2].size() - 2 * kTestFft), 0.0);
}

// The most channels the engine takes: 49 internal channels, each channel
// keeping its own level. The tones lie 16 bins apart, so that the shared
// analysis of their mean resolves every one.
TEST(Multichannel, FortyEightChannelsRunClean)
{
    Channels input;
    for (int c = 0; c < 48; ++c)
        input.push_back(SineFit::tone(12000, 0.01 + 0.004 * (c % 8), 0.01 * (c + 1), 0.1 * c));
    MCPtr mc = makeMC(48);
    EXPECT_EQ(mc->internalChannels(), 49);
    stretchBy(*mc, 1.5f);
    const Channels output = MCStreamRunner::run(*mc, input, 512, false);
    ASSERT_EQ(output.size(), 48u);
    ASSERT_GT(output[0].size(), 12000u);
    for (std::size_t c = 0; c < 48; ++c)
        EXPECT_NEAR(peakAbs(output[c], 2 * kTestFft), 0.01 * (c + 1), 0.002 * (c + 1)) << c;
}

TEST(Multichannel, ChannelCountsBeyondTheEngineAreRefused)
{
    for (int channels : {0, 49})
    {
        MCPtr mc(new CLumoraMC(64, channels, kTestRate, kEngineMode));
        EXPECT_EQ(mc->initialise(), kStatusInvalidChannelCount) << channels;
    }
}
