/*
 * Streams CLumoraRTPitcher through process() in host-sized blocks, in place. One test checks the
 * latency reported at each sample rate, and that an impulse at pitch one reappears exactly that
 * many frames later for block sizes from 1 to 200000. The other changes pitch, formant and
 * envelope order while stereo audio streams. It counts heap allocations inside each process()
 * call, expecting none, and checks that the output stays finite and bounded.
 */
#include "engine/pitcher/CLumoraRTPitcher.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MixedMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Runs the samples through a mono pitcher in host blocks of the given size, in place.
void runInBlocks(CLumoraRTPitcher* pitcher, std::vector<float>* samples, int block)
{
    for (std::size_t position = 0; position < samples->size(); position += static_cast<std::size_t>(block))
    {
        // The last block is shorter when the length is not a multiple of block.
        const int frames = std::min(block, static_cast<int>(samples->size() - position));
        float* channel = samples->data() + position;
        // On failure, ASSERT_EQ returns from this helper only; the test itself continues.
        ASSERT_EQ(pitcher->process(&channel, frames, &channel), kStatusOk);
    }
}

TEST(RealTimePitcherWithEngine, AnImpulseAtPitchOneComesOutExactlyTheLatencyLater)
{
    const struct
    {
        int sampleRate;
        int block;
        int latency;
    } cases[] = {{44100, 1, 11264},    {44100, 512, 11264},  {44100, 4700, 11264}, {44100, 200000, 11264},
                 {48000, 512, 11264},  {22050, 333, 5632},   {96000, 512, 22528}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz in blocks of " << c.block);
        CLumoraRTPitcher* pitcher = nullptr;
        ASSERT_EQ(createRTPitcher(&pitcher, c.sampleRate, 1), kStatusOk);
        EXPECT_EQ(pitcher->getLatency(), c.latency);
        const int at = c.sampleRate / 2;
        // The buffer holds at least two blocks and reaches twice the latency past the impulse. For
        // example, at 44100 Hz in blocks of 512 it is max(1024, 22050 + 22528) = 44578 frames.
        std::vector<float> samples(static_cast<std::size_t>(std::max(2 * c.block, at + 2 * c.latency)), 0.0f);
        samples[static_cast<std::size_t>(at)] = 1.0f;
        runInBlocks(pitcher, &samples, c.block);
        const auto peak = std::max_element(samples.begin(), samples.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(peak - samples.begin() - at, c.latency);
        EXPECT_NEAR(peak[-1], peak[1], 1e-4f) << "both bands arrive together";
        destroyObject(&pitcher);
    }
}

TEST(RealTimePitcherWithEngine, FactorChangesWhileStreamingAllocateNothing)
{
    CLumoraRTPitcher* pitcher = nullptr;
    ASSERT_EQ(createRTPitcher(&pitcher, 44100, 2), kStatusOk);
    std::vector<float> left = MixedMaterial::make(10 * 44100, 44100.0, 7);
    std::vector<float> right = MixedMaterial::make(10 * 44100, 44100.0, 8);
    const float pitches[] = {1.0f, 2.0f, 0.5f, 1.25f, 0.8f};
    const float formants[] = {1.0f, 0.5f, 2.0f, 1.25f, 1.0f};
    constexpr int kBlock = 441;
    long allocations = 0;
    // With 441000 frames and blocks of 441, the loop runs exactly 1000 calls.
    for (std::size_t position = 0, call = 0; position + kBlock <= left.size(); position += kBlock, ++call)
    {
        // Settings change every 200 calls (2 s), so calls 0, 200, 400, 600 and 800 each use one of
        // the five pitch/formant pairs. The envelope order is 128 on every 400th call and 64
        // otherwise.
        if (call % 200 == 0)
        {
            pitcher->setPitchFactor(pitches[(call / 200) % 5]);
            pitcher->setFormantFactor(formants[(call / 200) % 5]);
            pitcher->setEnvelopeOrder(call % 400 == 0 ? 128 : 64);
        }
        float* channels[2] = {left.data() + position, right.data() + position};
        // The counter is built after the setters, so it counts only allocations made inside
        // process().
        const AllocationCounter counter;
        ASSERT_EQ(pitcher->process(channels, kBlock, channels), kStatusOk);
        allocations += counter.total();
    }
    EXPECT_EQ(allocations, 0);
    for (const std::vector<float>* channel : {&left, &right})
        EXPECT_TRUE(std::all_of(channel->begin(), channel->end(), [](float v) { return std::isfinite(v) && std::fabs(v) < 4.0f; }));
    destroyObject(&pitcher);
}
} // namespace
