/*
 * Plays a 440 Hz tone on two channels through a 1.5 pitch and formant shift, with one NaN,
 * infinite or huge sample planted on one channel. Each case builds its own pitcher, runs it to the
 * end and destroys it before inspecting the output. Only output from two latencies past the bad
 * sample onwards is checked.
 */
#include "PitcherRun.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Samples that reach the engine directly, past any guard in front of it: the
// stream may break around them, but it must come back.
TEST(PitcherBadInput, ANonFiniteSampleOnOneChannelDoesNotStayInTheStream)
{
    constexpr int kRate = 44100;
    constexpr int kBadAt = 30000;
    const double f0 = 440.0 / kRate;
    const struct
    {
        float sample;
        int channel;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 1},
        {-std::numeric_limits<float>::infinity(), 0},
        {1.0e38f, 1},
    };
    for (const auto& c : cases)
    {
        CLumoraRTPitcher* pitcher = nullptr;
        ASSERT_EQ(createRTPitcher(&pitcher, kRate, 2), kStatusOk);
        pitcher->setPitchFactor(1.5f);
        pitcher->setFormantFactor(1.5f);
        const int latency = pitcher->getLatency();
        // Leaves latency plus 16384 frames after `clean`, so the 8192-frame fit window starting
        // there always fits.
        const int total = kBadAt + 3 * latency + 16384;
        std::vector<std::vector<float>> signal(2, SineFit::tone(total, f0, 0.5));
        signal[static_cast<std::size_t>(c.channel)][kBadAt] = c.sample;
        const std::vector<std::vector<float>> out = runPitcher(*pitcher, signal, {512});
        destroyObject(&pitcher);

        const int clean = kBadAt + 2 * latency;
        // Both channels are checked, including the one that got no bad sample.
        for (const std::vector<float>& channel : out)
        {
            for (int i = clean; i < total; ++i)
                ASSERT_TRUE(std::isfinite(channel[static_cast<std::size_t>(i)])) << c.sample << " at " << i;
            // Finite is not enough: the fitted tone must be back at 1.5 times the input frequency
            // and near its 0.5 amplitude.
            EXPECT_NEAR(SineFit::frequency(channel.data() + clean, 8192, f0 * 1.5) / f0, 1.5, 0.01) << c.sample;
            EXPECT_NEAR(SineFit::amplitude(channel.data() + clean, 8192, f0 * 1.5), 0.5, 0.1) << c.sample;
        }
    }
}
} // namespace
