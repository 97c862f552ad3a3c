#include "RecordingVstHost.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// The host's bypass request, which the headers leave unnamed.
constexpr int kEffSetBypass = 44;
constexpr int kRate = 44100;
constexpr int kBlock = 512;
// Two seconds in whole blocks, and the crossfade of 10 ms.
constexpr std::size_t kStretch = 172 * kBlock;
constexpr std::size_t kFade = 441;
constexpr double kTone = 440.0 / kRate;

// The frequency of output's tone near ratio times the input's, as that ratio.
double ratioToTone(const std::vector<float>& output, std::size_t first, int count, double ratio)
{
    return SineFit::frequency(output.data() + first, count, kTone * ratio) / kTone;
}

// The largest step from one output sample to the next in [first, last).
float largestStep(const std::vector<float>& output, std::size_t first, std::size_t last)
{
    float step = 0.0f;
    for (std::size_t i = first + 1; i < last; ++i)
        step = std::max(step, std::fabs(output[i] - output[i - 1]));
    return step;
}

// A 440 Hz tone at +12 semitones, bypassed after two seconds and back after
// four: bypassed, the output is the input delayed by the reported latency to
// the sample; back, the octave returns at once, without a new start-up.
TEST(VstHostBypass, BypassIsTheInputDelayedByTheLatencyAndSwitchesWithoutAClick)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr) << dlerror();
    host.setParameter(0, 1.0f);
    host.start(static_cast<float>(kRate), kBlock);
    const auto latency = static_cast<std::size_t>(host.effect->initialDelay);
    ASSERT_EQ(latency, 11264u);

    const std::vector<float> input = SineFit::tone(static_cast<int>(3 * kStretch), kTone, 0.5);
    std::vector<float> output(input.size());
    host.run(input, output, 0, kStretch, kBlock);
    EXPECT_EQ(host.dispatch(kEffSetBypass, 0, 1), 1);
    host.run(input, output, kStretch, kStretch, kBlock);
    EXPECT_EQ(host.dispatch(kEffSetBypass, 0, 0), 1);
    host.run(input, output, 2 * kStretch, kStretch, kBlock);

    EXPECT_NEAR(ratioToTone(output, kStretch - 8192, 8192, 2.0), 2.0, 0.01) << "shifted before the bypass";
    std::size_t mismatches = 0;
    for (std::size_t i = kStretch + kFade; i < 2 * kStretch; ++i)
        mismatches += output[i] != input[i - latency];
    EXPECT_EQ(mismatches, 0u) << "bypassed output equals the input " << latency << " samples earlier";
    EXPECT_NEAR(ratioToTone(output, 2 * kStretch - 8192, 8192, 1.0), 1.0, 0.01) << "bypassed";
    EXPECT_NEAR(ratioToTone(output, 2 * kStretch + kFade, 4096, 2.0), 2.0, 0.01) << "shifted right after the bypass";
    const double before = SineFit::amplitude(output.data() + kStretch - 8192, 8192, 2.0 * kTone);
    const double after = SineFit::amplitude(output.data() + 2 * kStretch + kFade, 4096, 2.0 * kTone);
    EXPECT_NEAR(after / before, 1.0, 0.1) << "the engine kept running while bypassed";

    // A step beyond the steepest slope of either tone would be a click.
    const float steepest = std::max(largestStep(output, kStretch - 8192, kStretch), largestStep(output, 2 * kStretch - 8192, 2 * kStretch));
    EXPECT_LE(largestStep(output, kStretch - kFade, kStretch + 2 * kFade), 1.1f * steepest) << "switching on";
    EXPECT_LE(largestStep(output, 2 * kStretch - kFade, 2 * kStretch + 2 * kFade), 1.1f * steepest) << "switching off";
}
} // namespace
