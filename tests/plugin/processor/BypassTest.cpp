#include "PluginTestRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

namespace
{
// Bypassed blocks of any length, 1 frame to more than the engine takes at
// once, give two channels of noise back delayed by the reported latency to
// the sample, and neither bypassed nor normal blocks allocate.
TEST(Bypass, BlocksOfAnyLengthAreTheInputDelayedByTheLatency)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setPlayConfigDetails(2, 2, 44100.0, 512);
    p.prepareToPlay(44100.0, 512);
    const int latency = p.getLatencySamples();
    ASSERT_EQ(latency, 11264);

    const int sizes[] = {512, 10000, 1, 333, 20000, 4096, 7};
    int total = 0;
    for (const int size : sizes)
        total += size;
    const std::vector<float> left = SignalGenerator::uniformNoise(2 * total, 1, 0.5f);
    const std::vector<float> right = SignalGenerator::uniformNoise(2 * total, 2, 0.5f);
    std::vector<float> outLeft(left.size());
    std::vector<float> outRight(right.size());
    juce::AudioBuffer<float> buffer(2, 20000);
    juce::MidiBuffer midi;
    int position = 0;
    long allocations = 0;
    for (const bool bypassed : {false, true})
        for (const int size : sizes)
        {
            buffer.setSize(2, size, false, false, true);
            buffer.copyFrom(0, 0, left.data() + position, size);
            buffer.copyFrom(1, 0, right.data() + position, size);
            {
                const AllocationCounter counter;
                if (bypassed)
                    p.processBlockBypassed(buffer, midi);
                else
                    p.processBlock(buffer, midi);
                allocations += counter.total();
            }
            std::copy_n(buffer.getReadPointer(0), size, outLeft.begin() + position);
            std::copy_n(buffer.getReadPointer(1), size, outRight.begin() + position);
            position += size;
        }
    EXPECT_EQ(allocations, 0);
    // The crossfade from the engine takes the first 10 ms of the bypass.
    int mismatches = 0;
    for (int i = total + 441; i < 2 * total; ++i)
        mismatches += (outLeft[static_cast<std::size_t>(i)] != left[static_cast<std::size_t>(i - latency)]) +
                      (outRight[static_cast<std::size_t>(i)] != right[static_cast<std::size_t>(i - latency)]);
    EXPECT_EQ(mismatches, 0);
}
} // namespace
