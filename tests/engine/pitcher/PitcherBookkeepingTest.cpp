/*
 * Runs the pitcher over FakeEngine to check its own bookkeeping rather than the sound. Exact
 * sample comparisons show that output lands at the reported 11264-frame latency for any block
 * schedule and starting pitch. The fake's recorded calls show how factor changes are deferred,
 * retried and deduplicated. Creation limits and bad process arguments are also checked.
 */
#include "FakeEngine.h"
#include "PitcherRun.h"
#include "engine/pitcher/CLumoraRTPitcher.h"

#include <gtest/gtest.h>

#include <vector>

FakeEngine* FakeEngine::last = nullptr;

namespace
{
struct PitcherOverFake
{
    PitcherOverFake()
    {
        // Mono at 44100 Hz with FakeEngine::create as the engine factory. FakeEngine::last is read
        // right after, so the tests can inspect and steer the fake.
        EXPECT_EQ(createRTPitcher(&pitcher, 44100, 1, FakeEngine::create), kStatusOk);
        engine = FakeEngine::last;
    }
    ~PitcherOverFake() { destroyObject(&pitcher); }

    // Runs `total` frames through in blocks from `sizes` (cycled) and returns the output.
    std::vector<float> run(const std::vector<float>& input, const std::vector<int>& sizes)
    {
        // Processing is in place on a copy: input and output pointers are the same, so the
        // returned vector is the output.
        std::vector<float> buffer = input;
        std::size_t next = 0;
        for (std::size_t pos = 0; pos < buffer.size();)
        {
            // The final block is clipped to the frames left, so any schedule covers the whole
            // buffer exactly.
            const int n = std::min<int>(sizes[next++ % sizes.size()], static_cast<int>(buffer.size() - pos));
            float* channel = buffer.data() + pos;
            EXPECT_EQ(pitcher->process(&channel, n, &channel), kStatusOk);
            pos += static_cast<std::size_t>(n);
        }
        return buffer;
    }

    CLumoraRTPitcher* pitcher = nullptr;
    FakeEngine* engine = nullptr;
};

TEST(PitcherBookkeeping, ImpulseComesOutExactlyTheLatencyLaterForAnyBlockSizes)
{
    const std::vector<std::vector<int>> schedules = blockSchedules(7, 64, 3000);
    for (const auto& sizes : schedules)
    {
        PitcherOverFake rig;
        ASSERT_EQ(rig.pitcher->getLatency(), 11264);
        std::vector<float> input(60000, 0.0f);
        input[3] = 1.0f;
        input[20000] = -0.5f;
        const std::vector<float> output = rig.run(input, sizes);
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            // Frames before the latency get an out-of-range source and must be exact zeros. After
            // it, each frame must equal the input 11264 frames earlier bit for bit.
            const std::size_t source = i >= 11264 ? i - 11264 : input.size();
            const float expected = source < input.size() ? input[source] : 0.0f;
            ASSERT_EQ(output[i], expected) << "frame " << i << ", first block size " << sizes[0];
        }
    }
}

// Whatever delay the engine starts with at the requested pitch, the output
// keeps the reported latency.
TEST(PitcherBookkeeping, APitchSetBeforePlaybackStartsTheEngineOnItAtTheLatency)
{
    const std::vector<std::vector<int>> schedules = blockSchedules(9, 32, 3000);
    for (const float pitch : {0.5f, 0.75f, 1.5f, 2.0f})
    {
        for (const auto& sizes : schedules)
        {
            PitcherOverFake rig;
            rig.pitcher->setPitchFactor(pitch);
            rig.pitcher->setFormantFactor(pitch);
            std::vector<float> input(40000, 0.0f);
            input[5] = 1.0f;
            input[15000] = -0.5f;
            const std::vector<float> output = rig.run(input, sizes);
            EXPECT_EQ(rig.engine->lastPitch, pitch);
            EXPECT_FALSE(rig.engine->lastKeepTiming) << "a start needs no timing correction";
            EXPECT_EQ(rig.engine->lastFormant, pitch);
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                // Exact equality over the whole output: the two impulses at 11264+5 and
                // 11264+15000, zeros everywhere else, for every pitch and schedule.
                const float expected = i == 11264 + 5 ? 1.0f : i == 11264 + 15000 ? -0.5f : 0.0f;
                ASSERT_EQ(output[i], expected) << "pitch " << pitch << ", frame " << i << ", first block " << sizes[0];
            }
        }
    }
}

TEST(PitcherBookkeeping, FactorChangesDuringStartUpWaitForTheLatencyAndTheEngine)
{
    PitcherOverFake rig;
    std::vector<float> start(512, 0.0f);
    float* first = start.data();
    // Twenty calls start the engine; the latency has not been played out yet.
    for (int i = 0; i < 20; ++i)
        rig.pitcher->process(&first, 512, &first);
    // Baseline count of the fake's factor calls; the later checks compare against it.
    const int callsAtStart = rig.engine->factorCalls;
    rig.pitcher->setPitchFactor(1.5f);
    rig.pitcher->setFormantFactor(0.75f);
    rig.pitcher->setEnvelopeOrder(64);
    std::vector<float> block(512, 0.0f);
    float* channel = block.data();
    // Until the engine has produced its latency nothing is applied.
    rig.pitcher->process(&channel, 512, &channel);
    // After 21 blocks of 512, 10752 frames have gone in, still short of 11264, so the new factors
    // stay pending.
    EXPECT_EQ(rig.engine->factorCalls, callsAtStart);

    // While the fake refuses, the pending change must be retried on later blocks, and the envelope
    // order must not reach the engine.
    rig.engine->refuse = true;
    for (int i = 0; i < 20; ++i)
        rig.pitcher->process(&channel, 512, &channel);
    const int refusedCalls = rig.engine->factorCalls - callsAtStart;
    EXPECT_GT(refusedCalls, 1) << "a refused change is retried";
    EXPECT_EQ(rig.engine->lastOrder, 0);

    rig.engine->refuse = false;
    rig.pitcher->process(&channel, 512, &channel);
    EXPECT_EQ(rig.engine->lastPitch, 1.5f);
    // Once accepted, all three values arrive together. A change made mid-stream asks the engine to
    // keep timing, unlike the start-up case.
    EXPECT_TRUE(rig.engine->lastKeepTiming);
    EXPECT_EQ(rig.engine->lastFormant, 0.75f);
    EXPECT_EQ(rig.engine->lastOrder, 64);

    const int applied = rig.engine->factorCalls;
    rig.pitcher->setPitchFactor(1.5f);
    rig.pitcher->setFormantFactor(0.75f);
    rig.pitcher->setEnvelopeOrder(64);
    rig.pitcher->process(&channel, 512, &channel);
    EXPECT_EQ(rig.engine->factorCalls, applied) << "the same values again make no engine call";
}

TEST(PitcherBookkeeping, CreationLimitsAndBadCalls)
{
    // Seeds the out-pointer with a non-null value, so the next check proves that a failed create
    // writes nullptr.
    CLumoraRTPitcher* pitcher = reinterpret_cast<CLumoraRTPitcher*>(&pitcher);
    // 11024 Hz is refused while 11025 below succeeds, which pins the lowest accepted rate.
    EXPECT_EQ(createRTPitcher(&pitcher, 11024, 1, FakeEngine::create), kStatusInvalidSampleRate);
    EXPECT_EQ(pitcher, nullptr);
    EXPECT_EQ(createRTPitcher(&pitcher, 44100, 0, FakeEngine::create), kStatusInvalidChannelCount);
    ASSERT_EQ(createRTPitcher(&pitcher, 11025, 2, FakeEngine::create), kStatusOk);
    float left[4] = {}, right[4] = {};
    float* channels[2] = {left, right};
    EXPECT_EQ(pitcher->process(nullptr, 4, channels), kStatusInvalidArgument);
    // Negative and zero frame counts return kStatusOk, while a null input array is rejected.
    EXPECT_EQ(pitcher->process(channels, -4, channels), kStatusOk);
    EXPECT_EQ(pitcher->process(channels, 0, channels), kStatusOk);
    EXPECT_EQ(destroyObject(&pitcher), kStatusOk);
}
} // namespace
